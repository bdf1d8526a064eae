/*
 * Runs the HUD's short-lived effects from one Update: coins flying to the counter, rising labels,
 * the counter's pulse, the crowd's count and progress, and the level tally. CoinFlight adds an
 * entry to flights_; when its time is up, Land hides the icon, starts the pulse and opens a
 * pop-up, and GameUI then refreshes the money. An icon is busy exactly while a flight holds its
 * index, so coinIcons must keep its length while coins fly. Pop-up labels come from a fixed pool,
 * and rising_ holds the state of each under the same index.
 */
#include "presentation/HudMoments.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/GameCore.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Instance.h"
#include "platform/Math3D.h"
#include "platform/MethodArgs.h"
#include "platform/Spline.h"
#include "platform/SplineFollower.h"
#include "platform/Time.h"
#include "runner/BotsController.h"

namespace cf {

namespace {
// The canvas's half size: items pinned to a screen point stay whole inside it.
constexpr float kHalfWidth = 540;
constexpr float kHalfHeight = 960;

// Limits the centre so that the whole item fits: one 200 wide may go from -440 to 440. An item
// larger than the canvas gets a range of 0 and is centred.
Vec2 Inside(const Vec2& p, const Vec2& size) {
    const float hx = std::max(kHalfWidth - size.x * 0.5f, 0.0f);
    const float hy = std::max(kHalfHeight - size.y * 0.5f, 0.0f);
    return Vec2(math::Clamp(p.x, -hx, hx), math::Clamp(p.y, -hy, hy));
}

Vec2 SizeOf(const GameObject& o) {
    const auto* r = o.GetComponent<RectTransform>();
    return r ? r->sizeDelta : Vec2(0);
}

// Whole canvas units (a thousandth of the width: nothing a player sees). Screen points come
// through the camera's projection, whose last digits differ between the desktop's and the
// browser's maths libraries; whole units keep a replay's HUD the same on both.
void Place(GameObject& o, const Vec2& at) {
    o.transform().SetLocalPosition(Vec3(std::round(at.x), std::round(at.y), 0));
}

// Quick out, soft landing.
float EaseOut(float k) {
    // Half the time covers 0.875 of the way: u is 0.5 and its cube 0.125.
    const float u = 1 - math::Clamp01(k);
    return 1 - u * u * u;
}
}  // namespace

HudMoments* HudMoments::Instance() {
    return cf::Instance<HudMoments>::Get();
}

HudMoments::HudMoments() {
    RegisterMethod("LandAll", [this] { LandAll(); });
    RegisterMethod("HideLevelComplete", [this] { HideLevelComplete(); });
    RegisterMethod("ShowLevelComplete", [this](const std::string& a) {
        MethodArgs w(a);
        int level = 0;
        int coins = 0;
        return w.Int(level) && w.Int(coins) && w.Done() && (ShowLevelComplete(level, coins), true);
    });
    RegisterMethod("ShowLoss", [this](const std::string& a) {
        MethodArgs w(a);
        bool on = false;
        return w.Bool(on) && w.Done() && (ShowLoss(on), true);
    });
}

void HudMoments::Start() {
    for (const auto& icon : coinIcons)
        if (icon)
            icon->gameObject().SetActive(false);
    rising_.assign(popups.size(), Rising{});
    for (const auto& p : popups)
        if (p)
            p->gameObject().SetActive(false);
    if (levelBanner)
        levelBanner->SetActive(false);
    if (lossBanner)
        lossBanner->SetActive(false);
    if (crowdTag)
        crowdTag->SetActive(false);
    if (progressBar)
        progressBar->SetActive(false);
}

// Without a counter the coins fly to the canvas's top right corner.
Vec2 HudMoments::CounterAt() const {
    return coinCounter ? Vec2(coinCounter->transform().localPosition())
                       : Vec2(kHalfWidth, kHalfHeight);
}

void HudMoments::CoinFlight(int amount, const Vec2& from) {
    if (amount <= 0)
        return;
    std::vector<bool> busy(coinIcons.size(), false);
    for (const Flight& f : flights_)
        busy[f.icon] = true;
    size_t free = coinIcons.size();
    for (size_t i = 0; i < coinIcons.size(); ++i)
        if (!busy[i] && coinIcons[i]) {
            free = i;
            break;
        }
    if (free == coinIcons.size()) {
        // No icon left: the newest flight carries this coin too, so the counter stays right.
        if (!flights_.empty()) {
            // A coin of 1 joining a flight of 1 lands as a single "+2", at that flight's time. The
            // back is the newest, since flights are appended and erasing keeps their order.
            flights_.back().amount += amount;
            return;
        }
        // With no usable icon and nothing in the air, the money is shown at once.
        if (GameUI* ui = GameUI::Instance())
            ui->ShowMoney();
        return;
    }
    GameObject& icon = coinIcons[free]->gameObject();
    const Vec2 start = Inside(from, SizeOf(icon));
    Place(icon, start);
    icon.SetActive(true);
    flights_.push_back(Flight{free, amount, start, 0});
}

int HudMoments::CoinsInFlight() const {
    int sum = 0;
    for (const Flight& f : flights_)
        sum += f.amount;
    return sum;
}

// Leaves flights_ and the money display to the callers, which take the flight out first and
// refresh once after the last landing.
void HudMoments::Land(const Flight& f) {
    if (f.icon < coinIcons.size() && coinIcons[f.icon])
        coinIcons[f.icon]->gameObject().SetActive(false);
    pulse_ = 0;
    Popup(fmt::format("+{}", f.amount), CounterAt() + coinPopupOffset);
}

void HudMoments::LandAll() {
    // The list is emptied before the landings, so CoinsInFlight is 0 by the time ShowMoney runs;
    // the clear is there because a moved-from vector has no promised content.
    const std::vector<Flight> landing = std::move(flights_);
    flights_.clear();
    for (const Flight& f : landing)
        Land(f);
    if (GameUI* ui = GameUI::Instance())
        ui->ShowMoney();
}

void HudMoments::UpdateFlights(float dt) {
    if (flights_.empty())
        return;
    const Vec2 to = CounterAt();
    bool landed = false;
    for (size_t i = 0; i < flights_.size();) {
        Flight& f = flights_[i];
        f.t += dt;
        if (f.t >= flightSeconds) {
            // Copied because f no longer refers to this flight after the erase; i stays, since the
            // next flight slides into this place.
            const Flight done = f;
            flights_.erase(flights_.begin() + static_cast<std::ptrdiff_t>(i));
            Land(done);
            landed = true;
            continue;
        }
        if (coinIcons[f.icon]) {
            // The arc follows the eased k, so it peaks early: k reaches 0.5 after about a fifth of
            // the time, and at half time the coin is 0.875 of the way with some 46 units of lift
            // left.
            const float k = EaseOut(f.t / std::max(flightSeconds, 1e-3f));
            // A little arc, so coins from the same spot do not read as one line.
            const Vec2 p = f.from + (to - f.from) * k + Vec2(0, 120 * std::sin(k * 3.14159265f));
            Place(coinIcons[f.icon]->gameObject(), p);
        }
        ++i;
    }
    if (landed)
        if (GameUI* ui = GameUI::Instance())
            ui->ShowMoney();
}

void HudMoments::Popup(const std::string& text, const Vec2& at) {
    if (popups.empty())
        return;
    // The pool may have changed length since Start, or Start may not have run yet.
    rising_.resize(popups.size());
    // Turns go round the pool whether or not a label is free: with three labels, a fourth pop-up
    // takes over the first one, even in mid-rise.
    const size_t i = nextPopup_ % popups.size();
    nextPopup_ = i + 1;
    Text* label = popups[i].get();
    if (!label)
        return;
    label->SetText(text);
    GameObject& o = label->gameObject();
    // Twice the rise is added to the height so that the end of the rise fits too: a label 40 high
    // rising 100 starts at 840 at most, ends at 940, and its top edge just meets 960.
    const Vec2 start = Inside(at, SizeOf(o) + Vec2(0, 2 * popupRise));
    rising_[i] = Rising{0, start};
    Place(o, start);
    label->color.a = 1;
    o.SetActive(true);
}

void HudMoments::UpdatePopups(float dt) {
    for (size_t i = 0; i < popups.size() && i < rising_.size(); ++i) {
        Text* label = popups[i].get();
        if (!label || !label->gameObject().activeSelf())
            continue;
        Rising& r = rising_[i];
        r.t += dt;
        const float k = r.t / std::max(popupSeconds, 1e-3f);
        GameObject& o = label->gameObject();
        if (k >= 1) {
            o.SetActive(false);
            continue;
        }
        // Most of the rise is over before the fade begins: at k 0.66 the label has done about 0.96
        // of it, and at k 0.83 its alpha is 0.5.
        Place(o, r.from + Vec2(0, popupRise * EaseOut(k)));
        // Whole for two thirds of its time, then fading out.
        label->color.a = k < 0.66f ? 1.0f : 1 - (k - 0.66f) / 0.34f;
    }
}

void HudMoments::UpdateCrowd() {
    const GameManager* gm = GameManager::Instance();
    BotsController* crowd = gm ? gm->_BotsController.get() : nullptr;
    const GameCore* core = GameCore::Instance();
    const bool running = gm && gm->isRunnerPart && crowd && !(core && core->isGameOver);
    int count = 0;
    if (crowd)
        for (const auto& b : crowd->mainListBotsCount)
            if (b)
                ++count;
    if (progressBar)
        progressBar->SetActive(running);
    if (running && progressFill) {
        const SplineFollower* follower = crowd->_splineFollower.get();
        const Spline* spline = follower ? follower->spline.get() : nullptr;
        const float length = spline ? spline->Length() : 0;
        // The length is above 0 only when a follower and its spline exist, so a null follower is
        // not read here.
        progressFill->fillAmount = length > 0 ? math::Clamp01(follower->distance / length) : 0;
    }
    const GameUI* ui = GameUI::Instance();
    const Camera* cam = Camera::main();
    const bool tagged = running && crowd->botsCountObj && ui && cam && count > 0;
    Vec2 at(0);
    bool seen = false;
    if (tagged) {
        const Vec3 over = crowd->botsCountObj->transform().position() + Vec3(0, crowdLift, 0);
        // A point behind the camera can still project to a screen position, so its depth decides
        // whether the tag is shown.
        seen = cam->WorldToScreenPoint(over).z > 0;
        at = ui->Act(over);
    }
    const Vec2 tagAt = Inside(at, crowdTag ? SizeOf(*crowdTag) : Vec2(0));
    if (crowdTag) {
        crowdTag->SetActive(tagged && seen);
        if (tagged && seen)
            Place(*crowdTag, tagAt);
    }
    if (crowdLabel && tagged)
        crowdLabel->SetText(fmt::format("{}", count));
    // Recruits joining a running crowd; the starting members and a new level's crowd are not news.
    if (running && lastCrowd_ >= 0 && count > lastCrowd_ && seen)
        Popup(fmt::format("+{}", count - lastCrowd_), tagAt + recruitPopupOffset);
    // A value of -1 marks no running crowd, so the first running frame only records the count.
    // After that, 5 to 8 announces "+3"; a drop is stored quietly, so 8 to 6 to 7 announces "+1".
    // Joins while the tag's point is out of view are not announced later.
    lastCrowd_ = running ? count : -1;
}

void HudMoments::Update() {
    // Unscaled, so the HUD goes on while game time is slowed or stopped. Flights go first, so a
    // coin landing now starts its pulse and pop-up in the same frame.
    const float dt = Time::unscaledDeltaTime();
    UpdateFlights(dt);
    UpdatePopups(dt);
    UpdateCrowd();
    if (coinCounter) {
        float s = 1;
        if (pulse_ >= 0) {
            // Below 0 means no pulse; a landing in mid-pulse sets it back to 0. At half time the
            // sine is 1 and the size is pulseScale.
            pulse_ += dt;
            const float k = pulse_ / std::max(pulseSeconds, 1e-3f);
            if (k >= 1)
                pulse_ = -1;
            else
                s = 1 + (pulseScale - 1) * std::sin(k * 3.14159265f);
        }
        // Grown, the counter still stays whole on the canvas.
        const Vec2 at = CounterAt();
        const Vec2 half = SizeOf(*coinCounter) * 0.5f;
        // For a counter at x 470 with half width 50 the limit is 70 / 50 = 1.4. Nearer the edge
        // the limit can fall below 1, and the max then keeps the normal size.
        if (half.x > 0 && half.y > 0)
            s = std::max(1.0f, std::min({s, (kHalfWidth - std::fabs(at.x)) / half.x,
                                         (kHalfHeight - std::fabs(at.y)) / half.y}));
        coinCounter->transform().SetLocalScale(Vec3(s, s, 1));
    }
    if (levelBannerShown()) {
        bannerLeft_ -= dt;
        const GameManager* gm = GameManager::Instance();
        // An overlay, not a pause: a tap (which still goes where it goes), a started run or
        // its time sends it away.
        if (bannerLeft_ <= 0 || Input::GetMouseButtonDown(0) || (gm && gm->isRunnerPart))
            HideLevelComplete();
    }
}

void HudMoments::ShowLevelComplete(int level, int coins) {
    if (!levelBanner)
        return;
    if (levelTitle)
        levelTitle->SetText(fmt::format("Level {} complete", level));
    if (levelCoins)
        levelCoins->SetText(coins > 0 ? fmt::format("+{} coins", coins) : "");
    if (levelCoins)
        levelCoins->gameObject().SetActive(coins > 0);
    // A second call while the tally is up restarts its time.
    bannerLeft_ = levelBannerSeconds;
    levelBanner->SetActive(true);
}

void HudMoments::HideLevelComplete() {
    if (levelBanner)
        levelBanner->SetActive(false);
}

// Unlike the tally, this banner has no timer and stays until a call with false.
void HudMoments::ShowLoss(bool shown) {
    if (lossBanner)
        lossBanner->SetActive(shown);
}

void HudMoments::Describe(Fields<HudMoments>& f) {
    f.Field("coinIcons", &HudMoments::coinIcons,
            "Coin icons that fly to the counter; at most this many fly at once.")
        .Field("coinCounter", &HudMoments::coinCounter, "The coin counter the coins fly to.")
        .Field("flightSeconds", &HudMoments::flightSeconds, "Seconds of one coin's flight.")
        .Field("pulseSeconds", &HudMoments::pulseSeconds, "Seconds of the counter's pulse.")
        .Field("pulseScale", &HudMoments::pulseScale, "The counter's size at the pulse's peak.")
        .Field("popups", &HudMoments::popups, "Labels for the \"+N\" pop-ups, reused in turn.")
        .Field("popupSeconds", &HudMoments::popupSeconds, "Seconds a pop-up stays.")
        .Field("popupRise", &HudMoments::popupRise, "Canvas units a pop-up rises.")
        .Field("coinPopupOffset", &HudMoments::coinPopupOffset,
               "Where a coin's pop-up starts, from the counter.")
        .Field("recruitPopupOffset", &HudMoments::recruitPopupOffset,
               "Where a recruit's pop-up starts, from the crowd's count.")
        .Field("crowdTag", &HudMoments::crowdTag, "The crowd's count, kept over the crowd.")
        .Field("crowdLabel", &HudMoments::crowdLabel, "The number of the crowd's count.")
        .Field("crowdLift", &HudMoments::crowdLift, "World units the count stands over the crowd.")
        .Field("progressBar", &HudMoments::progressBar, "The track's progress bar.")
        .Field("progressFill", &HudMoments::progressFill,
               "The bar's fill: the crowd's distance along the track, 0 to 1.")
        .Field("levelBanner", &HudMoments::levelBanner, "The tally shown as a level is passed.")
        .Field("levelTitle", &HudMoments::levelTitle, "The tally's \"Level N complete\".")
        .Field("levelCoins", &HudMoments::levelCoins, "The tally's coins of the level.")
        .Field("levelBannerSeconds", &HudMoments::levelBannerSeconds,
               "Seconds the tally stays at most.")
        .Field("lossBanner", &HudMoments::lossBanner, "The banner and dim of a lost level.");
}

}  // namespace cf
