/*
 * Checks that an object newly created in an engine's scene is active in the hierarchy.
 */
#include <gtest/gtest.h>

#include "platform/Behaviour.h"
#include "platform/Engine.h"

namespace cf {
TEST(Scene, Builds) {
    Engine e;
    auto* o = e.scene.CreateObject("a");
    EXPECT_TRUE(o->activeInHierarchy());
}
}  // namespace cf
