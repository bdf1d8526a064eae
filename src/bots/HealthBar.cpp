/*
 * Drives the bar above a bot and keeps the health that the bar shows. SetHealth fills it for a new
 * bot, Damage lowers currentFill, and Update eases the drawn fill towards currentFill / maxHealth
 * while tilting the bar to the camera. ActiveNumLvlBot and ActiveFill choose between the level
 * alone and the level with the health fill.
 */
#include "bots/HealthBar.h"

#include <fmt/format.h>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Math3D.h"
#include "platform/Time.h"

namespace cf {

namespace {
void Show(const Ref<Image>& image, bool value) {
    if (image)
        image->gameObject().SetActive(value);
}
void Show(const Ref<RectTransform>& group, bool value) {
    if (group)
        group->gameObject().SetActive(value);
}
void PlaceAt(const Ref<RectTransform>& group, float x, float y) {
    if (!group)
        return;
    Transform& t = group->transform();
    // Keeps the group's own z, so only its place in the bar's plane changes.
    t.SetLocalPosition(Vec3(x, y, t.localPosition().z));
}
}  // namespace

HealthBar::HealthBar() {
    RegisterMethod("ResetBar", [this] { ResetBar(); });
    RegisterMethod("ActiveNumLvlBot", [this] { ActiveNumLvlBot(); });
    RegisterMethod("ActiveFill", [this] { ActiveFill(); });
}

void HealthBar::Awake() {
    // Without a main camera at this moment cam stays empty, and Update then leaves the rotation
    // alone.
    cam = Camera::main();
    // Hidden until a grid, the battle or a station shows it.
    gameObject().SetActive(false);
}

void HealthBar::Update() {
    if (cam) {
        const Vec3 c = cam->transform().position();
        const Vec3 b = transform().position();
        // Tilts about x only, so the bar never turns about the vertical.
        transform().SetRotation(math::LookRotation(Vec3(0, c.y - b.y, c.z - b.z)));
    }
    if (fillImage) {
        // A bar set up with no health shows an empty fill rather than a NaN.
        const float target = maxHealth > 0 ? currentFill / maxHealth : 0.0f;
        const float f = fillImage->fillAmount;
        // Moves a share of the remaining gap each frame: at 0.02 s the share is 0.1, so a fill of
        // 1 heading for 0.5 becomes 0.95. The clamp makes a frame longer than 0.2 s land on the
        // target instead of overshooting.
        fillImage->fillAmount = f + (target - f) * math::Clamp01(Time::deltaTime() * 5);
    }
}

void HealthBar::SetHealth(int count, int numLvlBot, TypeBot typeBot) {
    if (textNumLvl)
        textNumLvl->SetText(fmt::format("{0}", numLvlBot));
    // The count becomes both current and maximum health, so a positive count makes the fill head
    // for 1.
    currentFill = static_cast<float>(count);
    maxHealth = static_cast<float>(count);
    // A missing icon entry becomes an empty reference, which Show ignores.
    const Ref<Image> melee = typeImage.size() > 0 ? typeImage[0] : Ref<Image>();
    const Ref<Image> ranged = typeImage.size() > 1 ? typeImage[1] : Ref<Image>();
    if (typeBot == TypeBot::Shoot) {
        Show(ranged, true);
        Show(melee, false);
    } else if (typeBot == TypeBot::Fight) {
        Show(melee, true);
        Show(ranged, false);
    }
}

void HealthBar::Damage(int value) {
    const float left = currentFill - static_cast<float>(value);
    // With 20 points left, a hit of 30 gives 0, not -10.
    currentFill = left <= 0 ? 0.0f : left;
}

void HealthBar::ResetBar() {
    currentFill = 100;
    if (fillImage)
        fillImage->fillAmount = 1;
}

void HealthBar::ActiveNumLvlBot() {
    PlaceAt(Num, 0.8f, 0);
    Show(Num, true);
    Show(Fill, false);
}

void HealthBar::ActiveFill() {
    PlaceAt(Num, 0, 0);
    Show(Num, true);
    Show(Fill, true);
}

void HealthBar::Describe(Fields<HealthBar>& f) {
    f.Field("fillImage", &HealthBar::fillImage, "The health fill; its fill shows health / maximum.")
        .Required()
        .State("currentFill", &HealthBar::currentFill, "Current health points, never below 0.")
        .State("maxHealth", &HealthBar::maxHealth, "Health points at set-up.")
        .State("cam", &HealthBar::cam, "The main camera, found on creation.")
        .Field("textNumLvl", &HealthBar::textNumLvl, "Shows the merge level as the player sees it.")
        .Required()
        .Field("Num", &HealthBar::Num, "Group holding the level number and the type icon.")
        .Required()
        .Field("Fill", &HealthBar::Fill, "Group holding the health fill.")
        .Required()
        .Field("typeImage", &HealthBar::typeImage, "Type icons: 0 melee, 1 ranged.")
        .Required();
}

}  // namespace cf
