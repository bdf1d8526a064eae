/*
 * Drives the HUD: shows buttons and hints by index, keeps the level and coin labels in step with
 * the profile, moves the merge hint's hand and maps world points onto the canvas. Money lives in
 * GameData; AddCoins and RemoveCoins change it, save it and then refresh the label, which stays
 * short by the coins moments still has in the air. levelCoins_ gathers a level's gains until
 * ChangeLvlNum clears it at the next spawn. Act and TopBarBottom depend on the canvas rectangle
 * Start fetches and return zero without it.
 */
#include "core/GameUI.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "persistence/GameData.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/HudLayout.h"
#include "platform/Instance.h"
#include "platform/Math3D.h"
#include "platform/MethodArgs.h"
#include "platform/Saturating.h"
#include "platform/Screen.h"
#include "platform/Time.h"

namespace cf {

GameUI* GameUI::Instance() {
    return cf::Instance<GameUI>::Get();
}

// Every public operation by name, for scripts and bindings; an argument is its words.
GameUI::GameUI() {
    RegisterMethod("ActiveButton", [this](const std::string& a) {
        MethodArgs w(a);
        int n = 0;
        bool on = false;
        // The && chain runs the operation only once each word has parsed and Done agrees; the
        // comma then yields true, as the operation itself returns nothing. The text "0" alone
        // fails at Bool, so no button changes and the caller gets false. The other registrations
        // follow the same pattern.
        return w.Int(n) && w.Bool(on) && w.Done() && (ActiveButton(n, on), true);
    });
    RegisterMethod("ActiveTutorials", [this](const std::string& a) {
        MethodArgs w(a);
        int n = 0;
        bool on = false;
        return w.Int(n) && w.Bool(on) && w.Done() && (ActiveTutorials(n, on), true);
    });
    RegisterMethod("ActiveLvlBar", [this](const std::string& a) {
        MethodArgs w(a);
        bool on = false;
        return w.Bool(on) && w.Done() && (ActiveLvlBar(on), true);
    });
    // The parameter type picks the one-argument AddCoins from its overloads. The inner lambda
    // copies this and fn, so it stays valid after the constructor returns.
    auto withInt = [this](void (GameUI::*fn)(int)) {
        return [this, fn](const std::string& a) {
            MethodArgs w(a);
            int n = 0;
            return w.Int(n) && w.Done() && ((this->*fn)(n), true);
        };
    };
    RegisterMethod("ChangeLvlNum", withInt(&GameUI::ChangeLvlNum));
    RegisterMethod("AddCoins", withInt(&GameUI::AddCoins));
    // Returns bool, so it does not fit withInt. That result is dropped: true here means the words
    // were understood, not that the wallet was empty.
    RegisterMethod("RemoveCoins", [this](const std::string& a) {
        MethodArgs w(a);
        int n = 0;
        return w.Int(n) && w.Done() && (RemoveCoins(n), true);
    });
    // The queries answer in the log.
    RegisterMethod("HasCoins",
                   [this] { Debug::Log(fmt::format("HasCoins: {}", HasCoins() ? "yes" : "no")); });
    RegisterMethod("Act", [this](const std::string& a) {
        MethodArgs w(a);
        Vec3 p(0);
        if (!w.Vec(p) || !w.Done())
            return false;
        const Vec2 at = Act(p);
        Debug::Log(fmt::format("Act: {} {}", at.x, at.y));
        return true;
    });
    RegisterMethod("ActiveAnimationMergeTutorial", [this](const std::string& a) {
        MethodArgs w(a);
        std::vector<Ref<GameObject>> bots;
        // Gathers objects until one cannot be read, and Done then refuses the call if words
        // remain. A single object is accepted here, but ActiveAnimationMergeTutorial does nothing
        // with fewer than two.
        for (GameObject* o = nullptr; w.Object(o);)
            bots.emplace_back(o);
        return !bots.empty() && w.Done() && (ActiveAnimationMergeTutorial(bots), true);
    });
    RegisterMethod("StopAnimationMergeTutorial", [this] { StopAnimationMergeTutorial(); });
    RegisterMethod("LevelComplete", [this] { LevelComplete(); });
    RegisterMethod("LevelFailed", [this] { LevelFailed(); });
}

void GameUI::Start() {
    if (canvasUI)
        mCanvas = canvasUI->gameObject().GetComponent<RectTransform>();
}

namespace {
void SetShown(const std::vector<Ref<GameObject>>& list, int index, bool active, const char* what) {
    // The range is tested before the slot is read, so a short list or an empty slot ends in a log
    // line instead of a bad access.
    if (index < 0 || static_cast<size_t>(index) >= list.size() ||
        !list[static_cast<size_t>(index)]) {
        Debug::Log(fmt::format("No HUD {} {}", what, index));
        return;
    }
    list[static_cast<size_t>(index)]->SetActive(active);
}
}  // namespace

void GameUI::ActiveButton(int numButton, bool isActive) {
    SetShown(Buttons, numButton, isActive, "button");
}

// Switches only whether the button takes taps; it stays shown or hidden as it was. A missing slot
// is passed over without the log line ActiveButton would write.
void GameUI::EnableButton(int numButton, bool interactable) {
    if (numButton < 0 || static_cast<size_t>(numButton) >= Buttons.size() ||
        !Buttons[static_cast<size_t>(numButton)])
        return;
    if (Button* b = Buttons[static_cast<size_t>(numButton)]->GetComponent<Button>())
        b->interactable = interactable;
}

void GameUI::ActiveTutorials(int numButton, bool isActive) {
    SetShown(Tutorials, numButton, isActive, "tutorial");
}

void GameUI::ActiveLvlBar(bool value) {
    if (lvlBar)
        lvlBar->SetActive(value);
}

void GameUI::ChangeLvlNum(int num) {
    if (lvlNum)
        lvlNum->SetText(fmt::format("Level {}", num));
    // Every level spawn names its level: what the one before left on the HUD ends here, and
    // no coin of it is still short on the counter.
    levelCoins_ = 0;
    if (moments) {
        moments->LandAll();
        moments->ShowLoss(false);
    }
}

void GameUI::RefreshCoins(int money) {
    if (!cointText)
        return;
    // With 120 in the wallet and 30 in flight the label shows 90. With 10 and 30 the difference is
    // -20 and 0 is shown, while a wallet that is itself at -5 shows -5.
    const int shown = SaturatingSub(money, moments ? moments->CoinsInFlight() : 0);
    // A payment while coins fly never shows a debt the wallet does not have.
    cointText->SetText(fmt::format("{}", money >= 0 ? std::max(shown, 0) : shown));
}

void GameUI::ShowMoney() {
    if (const GameData* data = GameData::Instance())
        RefreshCoins(data->userData.money);
}

void GameUI::AddCoins(int count) {
    GameData* data = GameData::Instance();
    if (!data)
        return;
    data->userData.money = SaturatingAdd(data->userData.money, count);
    data->SaveUserData();
    // Only gains enter the level's total, so a zero or negative count changes the wallet without
    // lowering what LevelComplete shows.
    if (count > 0)
        levelCoins_ = SaturatingAdd(levelCoins_, count);
    RefreshCoins(data->userData.money);
}

void GameUI::AddCoins(int count, const Vec3& from) {
    // In the air before it is counted on the screen, so the label does not run ahead of it.
    if (moments && count > 0)
        moments->CoinFlight(count, Act(from));
    // The whole sum is paid and saved at once; the flight only delays what the label shows.
    AddCoins(count);
}

// Must come before the next spawn, as ChangeLvlNum sets levelCoins_ back to 0.
void GameUI::LevelComplete() {
    if (moments)
        moments->ShowLevelComplete(ProfileLevel(), levelCoins_);
}

void GameUI::LevelFailed() {
    if (moments)
        moments->ShowLoss(true);
}

bool GameUI::HasCoins() const {
    const GameData* data = GameData::Instance();
    return data && data->userData.money > 0;
}

// Returns true when there was nothing to take from, false when money was taken. The price is not
// compared with the wallet: 5 coins less 20 leaves -15 and returns false, and the next call finds
// no coins, sets the wallet to 0 and returns true.
bool GameUI::RemoveCoins(int count) {
    GameData* data = GameData::Instance();
    if (!data)
        return true;
    if (!HasCoins()) {
        data->userData.money = 0;
        data->SaveUserData();
        RefreshCoins(0);
        return true;
    }
    data->userData.money = SaturatingSub(data->userData.money, count);
    data->SaveUserData();
    RefreshCoins(data->userData.money);
    return false;
}

// Without a profile the level is 1, which falls within the levels that show the merge hint.
int GameUI::ProfileLevel() const {
    const GameData* data = GameData::Instance();
    return data ? data->userData.level : 1;
}

void GameUI::ActiveAnimationMergeTutorial(const std::vector<Ref<GameObject>>& bots) {
    // The hint belongs to levels up to 3, and the routine reads bots[0] and bots[1] without
    // checking the size.
    if (ProfileLevel() > 3 || bots.size() < 2)
        return;
    // An earlier routine must end first, or two of them would pull the same hand in different
    // directions.
    StopAnimationMergeTutorial();
    ActiveTutorials(1, true);
    mergeTutorialCoroutine = StartCoroutine(AnimationMergeTutorial(bots));
}

void GameUI::StopAnimationMergeTutorial() {
    if (ProfileLevel() > 3)
        return;
    ActiveTutorials(1, false);
    if (mergeTutorialCoroutine)
        StopCoroutine(mergeTutorialCoroutine);
}

// The list is taken by value because the routine outlives the call that started it, and the
// caller's vector may be a local one.
Routine GameUI::AnimationMergeTutorial(std::vector<Ref<GameObject>> bots) {
    float t = 0;
    const float timer = 1.5f;
    bool started = false;
    Vec2 target(0);
    for (;;) {
        // The cells belong to a level copy that may be destroyed while the hint runs.
        if (!bots[0] || !bots[1] || !handsMerge)
            co_return;
        // Worked out anew each frame, so the hand follows the bots when they or the camera move.
        const Vec2 p0 = Act(bots[0]->transform().position());
        const Vec2 p1 = Act(bots[1]->transform().position());
        Transform& hand = handsMerge->transform();
        if (!started) {
            hand.SetLocalPosition(Vec3(p0.x, p0.y, 0));
            started = true;
            // The first target is the hand's own place, so it rests on the first bot for one
            // period of 1.5 seconds before it sets off.
            target = p0;
        }
        if (t > timer) {
            t = 0;
            const Vec2 d = target - p0;
            // A target still equal to p0 means the hand was at the first bot, so the second is
            // next; otherwise it goes back to the first. The comparison uses this frame's p0, so
            // after a camera move an old target no longer matches and the hand returns to the
            // first bot.
            target = (d.x * d.x + d.y * d.y < 1e-10f) ? p1 : p0;
        }
        t += Time::deltaTime();
        // k is the share of the remaining way covered in this frame, not of the whole way, so the
        // hand speeds up towards the target. The clamp stops it there: t going from 1.49 to 1.52
        // gives k = 1 and lands exactly.
        const float k = math::Clamp01(t / timer);
        const Vec3 h = hand.localPosition();
        hand.SetLocalPosition(Vec3(h.x + (target.x - h.x) * k, h.y + (target.y - h.y) * k, 0));
        co_await NextFrame{};
    }
}

// Goes from a world point to camera pixels, then to a share of the safe area, then to canvas units
// from the centre. On a canvas 1080 units wide a share of 0.75 gives (0.75 - 0.5) * 1080 = 270.
// Points outside the safe area are not clamped and land beyond the canvas edge.
Vec2 GameUI::Act(const Vec3& position) const {
    const Camera* cam = Camera::main();
    if (!cam || !mCanvas)
        return Vec2(0);
    const Vec3 s = cam->WorldToScreenPoint(position);
    // The canvas covers the safe area only, not the notch and home bar around it, at one scale
    // on both axes (HudCanvas).
    const float w = static_cast<float>(std::max(cam->pixelWidth(), 1));
    const float h = static_cast<float>(std::max(cam->pixelHeight(), 1));
    const Rect safe = Screen::SafeArea();
    // The safe area is in screen pixels and the point in camera pixels, which may differ in
    // number: a camera 540 wide on a 1080 screen gives 0.5, so a safe.x of 60 counts as 30.
    const float sx = Screen::Width() > 0 ? w / static_cast<float>(Screen::Width()) : 1.0f;
    const float sy = Screen::Height() > 0 ? h / static_cast<float>(Screen::Height()) : 1.0f;
    const float fx = (s.x - safe.x * sx) / std::max(safe.width * sx, 1.0f);
    const float fy = (s.y - safe.y * sy) / std::max(safe.height * sy, 1.0f);
    const Vec2 size =
        HudCanvas::LaidOutSize(mCanvas->sizeDelta, Vec2(safe.width, safe.height), nullptr);
    return Vec2((fx - 0.5f) * size.x, (fy - 0.5f) * size.y);
}

// Tells how far down the top bar reaches, as a share of the screen height from the top. On a
// screen 2000 high with an inset of 100, parts reaching 150 units down at 2 pixels per unit give
// (100 + 300) / 2000 = 0.2.
float GameUI::TopBarBottom() const {
    const int height = Screen::Height();
    if (!mCanvas || height <= 0)
        return 0;
    const Rect safe = Screen::SafeArea();
    float perUnit = 1;
    HudCanvas::LaidOutSize(mCanvas->sizeDelta, Vec2(safe.width, safe.height), &perUnit);
    // The bar's parts stand in the canvas's top third, which keeps to the top edge (HudLayout):
    // their distance from it in canvas units is the same on every screen.
    const Transform* coins = cointText ? cointText->transform().parent() : nullptr;
    // The coin label is measured by its parent. A part that is absent or has no rectangle is
    // skipped, but whether a part is shown is not asked, so hiding the level bar does not change
    // the result.
    const GameObject* parts[] = {lvlBar.get(), coins ? &coins->gameObject() : nullptr,
                                 moments ? moments->progressBar.get() : nullptr};
    const float canvasTop = mCanvas->transform().position().y + mCanvas->sizeDelta.y * 0.5f;
    float units = 0;
    for (const GameObject* o : parts) {
        const auto* rect = o ? o->GetComponent<RectTransform>() : nullptr;
        if (!rect)
            continue;
        // Half the height as scaled; fabs keeps a mirrored part from putting its bottom edge above
        // its centre. With the canvas top at 960, a part centred at 860 and 100 high ends at 810,
        // which is 150 units down.
        const float half = rect->sizeDelta.y * std::fabs(o->transform().lossyScale().y) * 0.5f;
        units = std::max(units, canvasTop - (o->transform().position().y - half));
    }
    const float inset = static_cast<float>(height) - (safe.y + safe.height);
    return std::clamp((inset + units * perUnit) / static_cast<float>(height), 0.0f, 1.0f);
}

void GameUI::Describe(Fields<GameUI>& f) {
    // Fields without Required may be left empty, and the methods above test them before use. The
    // State entries are filled at run time, by Start and by ActiveAnimationMergeTutorial.
    f.Field("lvlNum", &GameUI::lvlNum, "Level label.")
        .Required()
        .Field("cointText", &GameUI::cointText, "Coin label.")
        .Required()
        .Field("Buttons", &GameUI::Buttons, "HUD buttons: 0 start, 1 restart, 2 next, 3 fight.")
        .Field("canvasUI", &GameUI::canvasUI, "The HUD canvas.")
        .Required()
        .Field("Joystick", &GameUI::Joystick, "The idle part's joystick.")
        .Required()
        .Field("lvlBar", &GameUI::lvlBar, "Level bar.")
        .Required()
        .Field("Tutorials", &GameUI::Tutorials, "Tutorial hints: 0 runner drag hint, 1 merge hint.")
        .Field("handsMerge", &GameUI::handsMerge, "The hand of the merge hint.")
        .Required()
        .Field("moments", &GameUI::moments, "The HUD's moments: coin flights, pop-ups, banners.")
        .State("mCanvas", &GameUI::mCanvas, "The canvas's own rectangle.")
        .State("mergeTutorialCoroutine", &GameUI::mergeTutorialCoroutine,
               "The merge hint routine.");
}

}  // namespace cf
