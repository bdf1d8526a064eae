/*
 * Drives the park avatar by setting the joystick axes once a frame: pick a goal, walk to it and,
 * at a station zone, stand still until the station is done. Act runs this cycle, with Choose
 * supplying the goal, Steer the walk and StillWorking the decision to go on standing. goal_
 * carries the choice from frame to frame, and standing_ above zero means the avatar has arrived
 * and is waiting. A zone it has left goes into cooldown_, which Choose consults so that the avatar
 * does not turn straight back.
 */
#include "autoplay/ParkWalker.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/Joystick.h"
#include "runner/Coin.h"

namespace cf {

namespace {

constexpr float kArrive = 0.35f;      // how close to a zone's middle it stops
constexpr int kStandLimit = 60 * 20;  // frames it waits in one zone at most
constexpr int kParkLimit = 60 * 100;  // after this long it heads for the finish whatever
constexpr int kCooldown = 60 * 8;
constexpr float kCoinReach = 18;  // coin piles further than this are not worth the walk

float Flat(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

int Money() {
    GameData* data = GameData::Instance();
    return data ? data->userData.money : 0;
}

// Covers a zone missing from the list, an unset entry and an inactive one, so a true result also
// means ZoneAt can be called.
bool ZoneOpen(const ActionBot& station, TypeTrigger zone) {
    const auto i = static_cast<size_t>(zone);
    return i < station._triggersAction.size() && station._triggersAction[i] &&
           station._triggersAction[i]->gameObject().activeInHierarchy();
}

// Makes no checks of its own: call it only after ZoneOpen has returned true for the same station
// and zone.
Vec3 ZoneAt(const ActionBot& station, TypeTrigger zone) {
    return station._triggersAction[static_cast<size_t>(zone)]->transform().position();
}

const GameObject* FindTagged(const Transform& root, const std::string& tag) {
    if (root.gameObject().activeInHierarchy() && root.gameObject().CompareTag(tag))
        return &root.gameObject();
    // Depth first, so the first match down the earliest branch wins. Null means no active object
    // carries the tag.
    for (const Transform* c : root.children())
        if (const GameObject* found = FindTagged(*c, tag))
            return found;
    return nullptr;
}

}  // namespace

void ParkWalker::Reset() {
    goal_ = Goal{};
    framesInPark_ = 0;
    standing_ = 0;
    merges_ = 0;
    walkFrames_ = 0;
    bestDistance_ = 1e9f;
    sidestep_ = 0;
    cooldown_.clear();
}

// Ranks the goals: nearest coin, then merge, place, pay, and the finish when none of these is left
// or the park time is up. It changes no state; Act decides whether the result replaces goal_.
ParkWalker::Goal ParkWalker::Choose(const Caesar& avatar) const {
    GameManager* gm = GameManager::Instance();
    IdleSetting* park = gm ? gm->IdleSetting.get() : nullptr;
    if (!park)
        return {};
    const Vec3 here = avatar.transform().position();
    // The stored number is the frame at which the zone opens again. A stand that times out at
    // frame 2000 stores 2480, so the zone is passed over up to frame 2479. The key includes the
    // kind, so one station can be closed for placing and still open for merging.
    auto cooling = [&](int s, Kind k) {
        auto it = cooldown_.find({s, static_cast<int>(k)});
        return it != cooldown_.end() && it->second > framesInPark_;
    };
    if (framesInPark_ < kParkLimit) {
        // Coins on the ground first: they pay for everything else.
        Goal best;
        // Starting from the reach instead of a huge number makes the nearest-coin search drop far
        // coins as well.
        float bestD = kCoinReach;
        for (Coin* coin : Engine::Current().scene.FindAll<Coin>()) {
            if (coin->isTake || !coin->transform().IsChildOf(park->transform()))
                continue;
            const float d = Flat(here, coin->transform().position());
            if (d < bestD) {
                bestD = d;
                best = Goal{Kind::Coin, -1, coin->transform().position()};
            }
        }
        if (best.kind != Kind::None)
            return best;
        const int carried = avatar.GetCountBotResource();
        const int money = Money();
        Goal place, merge, pay;
        float placeD = 1e9f, mergeD = 1e9f;
        int cheapest = 1 << 30;
        for (size_t i = 0; i < park->countActions.size(); ++i) {
            const ActionBot* st = park->countActions[i].get();
            if (!st)
                continue;
            const int s = static_cast<int>(i);
            if (carried > 0 && ZoneOpen(*st, TypeTrigger::StayNewBot) && !cooling(s, Kind::Place)) {
                const float d = Flat(here, ZoneAt(*st, TypeTrigger::StayNewBot));
                if (d < placeD) {
                    placeD = d;
                    place = Goal{Kind::Place, s, ZoneAt(*st, TypeTrigger::StayNewBot)};
                }
            }
            // placeBot is tested before it is dereferenced for the match, so an empty station is
            // no merge goal.
            if (carried > 0 && st->placeBot && ZoneOpen(*st, TypeTrigger::MergeBot) &&
                avatar.GetHasBotResource(*st->placeBot) && !cooling(s, Kind::Merge)) {
                const float d = Flat(here, ZoneAt(*st, TypeTrigger::MergeBot));
                if (d < mergeD) {
                    mergeD = d;
                    merge = Goal{Kind::Merge, s, ZoneAt(*st, TypeTrigger::MergeBot)};
                }
            }
            // Only what it can pay off now, the cheapest first.
            if (!st->isPay && ZoneOpen(*st, TypeTrigger::PayZone) && st->currentPrice > 0 &&
                money >= st->currentPrice && money >= st->countTakeMoney &&
                st->currentPrice < cheapest && !cooling(s, Kind::Pay)) {
                cheapest = st->currentPrice;
                pay = Goal{Kind::Pay, s, ZoneAt(*st, TypeTrigger::PayZone)};
            }
        }
        // Merge and place were ranked by distance and pay by price, so the kinds cannot be
        // compared with each other; this fixed order settles it. A far merge beats a pay zone next
        // to the avatar.
        if (merge.kind != Kind::None)
            return merge;
        if (place.kind != Kind::None)
            return place;
        if (pay.kind != Kind::None)
            return pay;
    }
    if (const GameObject* finish = FindTagged(park->transform(), "Finish"))
        return Goal{Kind::Finish, -1, finish->transform().position()};
    return {};
}

bool ParkWalker::StillWorking(const Caesar& avatar) const {
    GameManager* gm = GameManager::Instance();
    IdleSetting* park = gm ? gm->IdleSetting.get() : nullptr;
    // Coin and finish goals carry station -1 and leave here. The index is checked again because
    // the goal was chosen on an earlier frame.
    if (!park || goal_.station < 0 ||
        static_cast<size_t>(goal_.station) >= park->countActions.size())
        return false;
    const ActionBot* st = park->countActions[static_cast<size_t>(goal_.station)].get();
    if (!st)
        return false;
    switch (goal_.kind) {
        case Kind::Pay:
            return !st->isPay && ZoneOpen(*st, TypeTrigger::PayZone) &&
                   Money() >= st->countTakeMoney;
        case Kind::Place:
            // Any change in the carried count since arrival means the station has acted, which
            // ends the stand.
            return ZoneOpen(*st, TypeTrigger::StayNewBot) &&
                   avatar.GetCountBotResource() == carriedAtStand_;
        case Kind::Merge:
            return ZoneOpen(*st, TypeTrigger::MergeBot) &&
                   avatar.GetCountBotResource() == carriedAtStand_;
        default:
            return false;
    }
}

void ParkWalker::Steer(Engine& engine, const Caesar& avatar, const Vec3& to) {
    (void)engine;
    GameUI* ui = GameUI::Instance();
    if (!ui || !ui->Joystick)
        return;
    const Vec3 here = avatar.transform().position();
    // Height is left out, so a goal above or below the avatar does not slow the walk or spoil the
    // distance.
    Vec3 d(to.x - here.x, 0, to.z - here.z);
    const float len = glm::length(d);
    if (len < 1e-4f) {
        Engine::Current().input.SetAxes(*ui->Joystick, 0, 0);
        return;
    }
    d /= len;
    // No nearer for a while: something stands in the way; step round it.
    ++walkFrames_;
    // Progress means beating the best distance by 0.05, so jitter against an obstacle does not
    // count. After more than 40 frames without progress a sidestep of 45 frames begins.
    if (len < bestDistance_ - 0.05f) {
        bestDistance_ = len;
        walkFrames_ = 0;
    } else if (walkFrames_ > 40 && sidestep_ == 0) {
        sidestep_ = 45;
        // Switching sides each time means that if one way round is blocked, the next try goes the
        // other way.
        sideSign_ = -sideSign_;
        walkFrames_ = 0;
    }
    if (sidestep_ > 0) {
        --sidestep_;
        // The sideways direction is d turned a quarter on the ground, plus a little of d to keep
        // gaining. With d = (1, 0, 0) and sideSign_ -1 the sum is (0.3, 0, -1) before it is
        // normalized.
        d = glm::normalize(Vec3(-d.z * sideSign_, 0, d.x * sideSign_) + d * 0.3f);
        // The detour may end further away than it began; forgetting the old best lets the next
        // frame count as progress.
        if (sidestep_ == 0)
            bestDistance_ = 1e9f;
    }
    // Slow down near the spot so it stops inside the zone.
    const float speed = std::clamp(len / 0.8f, 0.35f, 1.0f);
    // At 0.4 from the goal the stick is at half; the floor of 0.35 keeps the avatar from creeping
    // to a halt short of it.
    Engine::Current().input.SetAxes(*ui->Joystick, d.x * speed, d.z * speed);
}

void ParkWalker::Act(Engine& engine) {
    GameManager* gm = GameManager::Instance();
    IdleSetting* park = gm ? gm->IdleSetting.get() : nullptr;
    const Caesar* avatar = park ? park->CaeserBot.get() : nullptr;
    GameUI* ui = GameUI::Instance();
    if (!avatar || !ui || !ui->Joystick || !ui->Joystick->gameObject().activeInHierarchy())
        return;
    // Counted after the early return, so frames with the joystick hidden use up neither park time
    // nor cooldowns.
    ++framesInPark_;
    if (standing_ > 0) {
        ++standing_;
        if (StillWorking(*avatar) && standing_ < kStandLimit) {
            Engine::Current().input.SetAxes(*ui->Joystick, 0, 0);
            return;
        }
        // Must come before goal_ is cleared below. A merge counts only if a carried bot has gone,
        // not when the wait merely ran out.
        if (goal_.kind == Kind::Merge && avatar->GetCountBotResource() < carriedAtStand_)
            ++merges_;
        // Done, or it would not take: try something else for a while.
        cooldown_[{goal_.station, static_cast<int>(goal_.kind)}] =
            framesInPark_ + (standing_ >= kStandLimit ? kCooldown : 30);
        standing_ = 0;
        goal_ = Goal{};
    }
    // A coin goal is checked every frame because the coin may have just been taken; other goals
    // are reconsidered every 15 frames.
    if (framesInPark_ % 15 == 1 || goal_.kind == Kind::None || goal_.kind == Kind::Coin) {
        const Goal next = Choose(*avatar);
        // Walk progress is reset only for a really different goal. Otherwise each look would
        // restart the count and a blocked avatar would never sidestep.
        if (next.kind != goal_.kind || next.station != goal_.station ||
            Flat(next.at, goal_.at) > 0.5f) {
            goal_ = next;
            bestDistance_ = 1e9f;
            walkFrames_ = 0;
        }
    }
    if (goal_.kind == Kind::None) {
        Engine::Current().input.SetAxes(*ui->Joystick, 0, 0);
        return;
    }
    const float d = Flat(avatar->transform().position(), goal_.at);
    const bool standingGoal =
        goal_.kind == Kind::Pay || goal_.kind == Kind::Place || goal_.kind == Kind::Merge;
    // Coins and the finish have no standing phase: the avatar keeps walking at them.
    if (standingGoal && d < kArrive) {
        Engine::Current().input.SetAxes(*ui->Joystick, 0, 0);
        standing_ = 1;
        carriedAtStand_ = avatar->GetCountBotResource();
        return;
    }
    Steer(engine, *avatar, goal_.at);
}

}  // namespace cf
