/*
 * Moves a bot on and off one cell by changing the cell's reference and the bot's parent together,
 * and sets the cell's floor colour and hint light.
 */
#include "merge/GridPoint.h"

#include "bots/Bot.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace cf {

Bot* GridPoint::GetBot() {
    Bot* bot = botThisPoint.get();
    if (!bot)
        return nullptr;
    // The grid's bot list is not touched here, so a bot lifted for dragging still counts as
    // standing on its grid.
    bot->transform().SetParent(transform().parent(), true);
    botThisPoint = Ref<Bot>();
    return bot;
}

void GridPoint::SetBot(Bot* bot) {
    botThisPoint = Ref<Bot>(bot);
    if (!bot)
        return;
    // Parent first: the zero below is a local position, so it means the cell's own origin only
    // once the cell is the parent.
    bot->transform().SetParent(&transform(), true);
    bot->transform().SetLocalPosition(Vec3(0));
}

// The index is used twice, as sorting order and as colour index; one outside colorSprite still
// changes the order but leaves the colour as it was.
void GridPoint::SelectColorGridPoint(int index) {
    if (!spriteRenderer)
        return;
    spriteRenderer->sortingOrder = index;
    if (index >= 0 && static_cast<size_t>(index) < colorSprite.size())
        spriteRenderer->color = colorSprite[static_cast<size_t>(index)];
}

void GridPoint::ActiveLightingFx(bool value) {
    if (fxLighting)
        fxLighting->SetActive(value);
}

void GridPoint::Describe(Fields<GridPoint>& f) {
    f.State("botThisPoint", &GridPoint::botThisPoint, "The bot standing on the cell; none if free.")
        .Field("spriteRenderer", &GridPoint::spriteRenderer, "The cell's floor sprite.")
        .Required()
        .Field("colorSprite", &GridPoint::colorSprite,
               "Sprite colour by state: 0 normal, 1 drop target.")
        .Field("fxLighting", &GridPoint::fxLighting, "Light shown while the cell is hinted.")
        .Required();
}

}  // namespace cf
