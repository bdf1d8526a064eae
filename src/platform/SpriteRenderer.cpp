/*
 * Declares the sprite's fields by name, member pointer and help text.
 */
#include "platform/SpriteRenderer.h"

#include "platform/ComponentRegistry.h"

namespace cf {

void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
    // A pointer to the inherited enabled_ has its base class's type; the cast makes it a
    // SpriteRenderer member pointer.
    f.Field("enabled", static_cast<bool SpriteRenderer::*>(&SpriteRenderer::enabled_),
            "Whether the sprite is drawn.")
        .Field("sprite", &SpriteRenderer::sprite, "Name of the picture drawn.")
        .Field("color", &SpriteRenderer::color, "Tint, RGBA 0..1.")
        .Field("sortingOrder", &SpriteRenderer::sortingOrder,
               "Draw order among sprites; higher is drawn on top.");
}

}  // namespace cf
