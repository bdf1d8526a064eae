#pragma once
// Loading assets in tests: the game's shipped folder, or a small one a test writes itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace cf::test {

using AssetFiles = std::vector<std::pair<std::string, std::string>>;

// One problem per line, for failure messages.
inline std::string ErrorList(const std::vector<DataError>& errors) {
    std::string s;
    for (const auto& err : errors)
        s += "\n  " + err.ToString();
    return s;
}

// Writes the files (paths relative to the folder) and loads the folder into the library.
inline bool LoadAssets(const TempDir& dir, const AssetFiles& files, TemplateLibrary& out,
                       std::vector<DataError>& errors) {
    RegisterAllComponents();
    for (const auto& [rel, text] : files)
        WriteFile(dir / rel, text);
    return ContentLoader().LoadAll(dir.str(), out, errors);
}

// The game's own assets, loaded into the engine's library.
inline bool LoadShippedAssets(Engine& e) {
    RegisterAllComponents();
    std::vector<DataError> errors;
    const bool ok = ContentLoader().LoadAll(CROWDFORGE_TEST_ASSETS, e.templates, errors);
    EXPECT_TRUE(ok) << ErrorList(errors);
    return ok;
}

// A main camera at the origin, as bots and HUD conversions expect.
inline GameObject* AddMainCamera(Engine& e) {
    GameObject* cam = e.scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    return cam;
}

}  // namespace cf::test
