/*
 * Steers the crowd in short cycles of looking, scoring and dragging. Act is called again and
 * again: on every third steering call it has Look rebuild items_, a list of valued rectangles in
 * the track's frame, then asks Score about evenly spaced sideways positions and keeps the best in
 * target_. The calls between looks only drag towards that stored target. Look has to run before
 * Score, because it also measures the crowd's half width and head count, which Score uses.
 * Sightings in blades_ outlive a single look, since a patrol's direction is worked out from two of
 * them.
 */
#include "autoplay/RunnerPilot.h"

#include <algorithm>
#include <cmath>
#include "platform/Time.h"

#include "autoplay/Finger.h"
#include "bots/EnemyBot.h"
#include "bots/PlayerBot.h"
#include "core/GameInput.h"
#include "core/GameManager.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/physics/Collider.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"
#include "runner/Trap.h"
#include "runner/TrapMotion.h"

namespace cf {

namespace {

constexpr float kLookAhead = 24;  // units of track the agent weighs
constexpr float kMemberRadius = 0.35f;
constexpr float kMaxStep = 0.22f;  // sideways units per frame a finger drag gives at most
constexpr int kLookEvery = 3;      // frames between looks: a player's reaction time
// Intervals, not samples: the loops run from 0 to 6 inclusive, so a forecast motion is sampled
// seven times.
constexpr int kPredictSteps = 6;

// How far a collider reaches round its centre on the ground plane, scale included.
float GroundReach(const Collider& c) {
    const ColliderShape s = c.Shape();
    const Vec3 scale = glm::abs(c.transform().lossyScale());
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            // Half the diagonal of the footprint, so the reach holds however the box is turned
            // about the vertical: a 3 by 4 box reaches 2.5.
            return 0.5f * std::hypot(s.size.x * scale.x, s.size.z * scale.z);
        case ColliderShape::Kind::Sphere:
            return s.radius * std::max({scale.x, scale.y, scale.z});
        case ColliderShape::Kind::Capsule:
            // The y scale is left out because only the spread over the ground matters here.
            return s.radius * std::max(scale.x, scale.z);
        case ColliderShape::Kind::None:
            break;
    }
    return 0;
}

// Where a point of a trap's moving part will be after dt seconds of its motion.
Vec3 Predict(const Trap& trap, const Vec3& at, float dt) {
    // Needs trap.mainObj to be set; Look tests it before calling.
    const Transform& m = trap.mainObj->transform();
    const Vec3 pm = m.position();
    const Quat rm = m.rotation();
    Vec3 d = at - pm;
    // The swing is asked for at an absolute time and replaces the current rotation: the offset is
    // first turned back into the part's own frame, then out again with the future angles.
    if (trap.isRotateAngle) {
        const Quat future = math::Euler(trap.SwingAngles(Time::time() + dt));
        const Quat parent = m.parent() ? m.parent()->rotation() : Quat(1, 0, 0, 0);
        d = (parent * future) * (glm::inverse(rm) * d);
    }
    // The spin adds to the current rotation about an axis local to the part, hence the change into
    // its frame and back. A zero axis defines no rotation and is skipped.
    if (trap.isRotate && glm::length(trap.axisRotate) > 0) {
        const Quat spin = trap_motion::AngleAxis(trap.speedRotate * dt, trap.axisRotate);
        d = (rm * spin * glm::inverse(rm)) * d;
    }
    Vec3 p = pm + d;
    // Orbiting comes last and turns the whole point, part centre included, about the trap's own
    // position.
    if (trap.isRotateAround && glm::length(trap.axisRotation) > 0) {
        const Vec3 pivot = trap.transform().position();
        const Quat q = trap_motion::AngleAxis(trap.speedRotation * dt, trap.axisRotation);
        p = pivot + q * (p - pivot);
    }
    return p;
}

// The waypoint a patrol is heading for, from two sightings; -1 while it stands still.
int Heading(const Trap& trap, const Vec3& before, const Vec3& now) {
    const Vec3 v = now - before;
    if (glm::length(v) < 1e-4f)
        return -1;
    int best = -1;
    // A waypoint must lie within about 46 degrees of the observed movement (cosine 0.7) to count;
    // if none does, the result is -1, as for a patrol that stands still.
    float bestDot = 0.7f;
    for (size_t i = 0; i < trap.points.size(); ++i) {
        if (!trap.points[i])
            continue;
        const Vec3 to = trap.points[i]->transform().position() - now;
        // A waypoint already within arrival distance is no longer the one being headed for, and
        // its direction would be unreliable.
        if (glm::length(to) <= trap.distanceToPoint)
            continue;
        const float d = glm::dot(glm::normalize(to), glm::normalize(v));
        if (d > bestDot) {
            bestDot = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Where a patrol's moving part will be after dt seconds, heading for waypoint index.
Vec3 Patrol(const Trap& trap, Vec3 at, int index, float dt) {
    const size_t n = trap.points.size();
    // Spends a distance budget along the waypoints. At speed 2 for 3 seconds it is 6 units: a
    // waypoint 4 away uses up 4, the index moves on, and the last 2 go towards the next one. The
    // list must not be empty, because the index is taken modulo its size.
    float left = dt * trap.speedMove;
    // The guard ends the loop when all waypoints lie within arrival distance, where the index
    // would go round without using up any distance.
    for (int guard = 0; guard < 64 && left > 0; ++guard) {
        const auto& p = trap.points[static_cast<size_t>(index) % n];
        if (!p)
            break;
        const Vec3 to = p->transform().position() - at;
        const float d = glm::length(to);
        if (d <= std::max(trap.distanceToPoint, 1e-3f)) {
            index = static_cast<int>((static_cast<size_t>(index) + 1) % n);
            continue;
        }
        if (d >= left)
            return at + to / d * left;
        at += to;
        left -= d;
    }
    return at;
}

}  // namespace

// With lookIn_ at 0 the first steering call after a reset looks at once. Dropping the sightings
// keeps a patrol's heading from being derived across two runs.
void RunnerPilot::Reset() {
    items_.clear();
    target_ = 0;
    crowdSize_ = 0;
    lookIn_ = 0;
    blades_.clear();
}

// Rebuilds items_ from the scene. Positions are measured from the container's parent, the same
// origin as the local x that Act steers, so item edges and candidate centres can be compared
// directly.
void RunnerPilot::Look(BotsController& crowd, Random& random) {
    items_.clear();
    Transform& container = crowd.botsCountObj->transform();
    const Transform* track = container.parent();
    const Vec3 origin = track ? track->position() : container.position();
    const Vec3 forward = track ? track->forward() : Vec3(0, 0, 1);
    const Vec3 right = track ? track->right() : Vec3(1, 0, 0);
    auto lateral = [&](const Vec3& p) { return glm::dot(p - origin, right); };
    auto ahead = [&](const Vec3& p) { return glm::dot(p - origin, forward); };
    auto add = [&](float lat, float reachLat, float ah, float reachAh, float value,
                   bool perMember) {
        // Drops what lies wholly more than one unit behind the crowd's rear or wholly beyond the
        // look-ahead. Items partly inside the window stay.
        if (ah + reachAh < -halfDepth_ - 1 || ah - reachAh > kLookAhead)
            return;
        items_.push_back(Item{
            lat - reachLat, lat + reachLat, ah - reachAh, ah + reachAh, value, perMember, {}, 0});
    };

    // The crowd's own shape and strength.
    halfWidth_ = kMemberRadius;
    // Starting from one member's radius keeps both halves above zero even for an empty crowd;
    // Score divides by the width.
    halfDepth_ = kMemberRadius;
    std::vector<int> levels;
    for (const auto& b : crowd.mainListBotsCount) {
        if (!b)
            continue;
        const Vec3 local = b->transform().localPosition();
        // The outermost member sets both sides alike: one at local x -1.2 gives a half width of
        // 1.55 to the left and to the right.
        halfWidth_ = std::max(halfWidth_, std::abs(local.x) + kMemberRadius);
        halfDepth_ = std::max(halfDepth_, std::abs(local.z) + kMemberRadius);
        levels.push_back(b->mergeLevel);
    }
    crowdSize_ = static_cast<int>(levels.size());
    Scene& scene = Engine::Current().scene;

    ++looks_;
    // The floor of 1 keeps the arrival times below finite when the crowd is slow or stopped.
    const float speed = std::max(1.0f, crowd.moveSpeed);
    for (Trap* trap : scene.FindAll<Trap>()) {
        if (trap->isCrash)
            continue;
        const bool moving =
            trap->isRotate || trap->isRotateAngle || trap->isRotateAround || trap->isMove;
        for (Collider* c : trap->gameObject().GetComponentsInChildren<Collider>()) {
            if (!c->enabled() || !c->gameObject().CompareTag(GameData::Trap))
                continue;
            const Vec3 at = c->transform().TransformPoint(c->center);
            const float r = GroundReach(*c);
            if (!moving) {
                // A wall costs 3 once, however wide the contact; other fixed traps cost 6 for each
                // member estimated to touch them.
                add(lateral(at), r, ahead(at), r, trap->isWallCrash ? -3.0f : -6.0f,
                    !trap->isWallCrash);
                continue;
            }
            // The bounds start inside out, so the first sample taken sets all four of them.
            Item item{1e9f, -1e9f, 1e9f, -1e9f, -6.0f, true, {}, r};
            auto take = [&](const Vec3& p) {
                const float l = lateral(p), a = ahead(p);
                item.seenLateral.push_back(l);
                item.lateralMin = std::min(item.lateralMin, l - r);
                item.lateralMax = std::max(item.lateralMax, l + r);
                item.aheadMin = std::min(item.aheadMin, a - r);
                item.aheadMax = std::max(item.aheadMax, a + r);
            };
            if (trap->isMove && trap->mainObj && !trap->points.empty()) {
                const Vec3 now = trap->mainObj->transform().position();
                Sighting& seen = blades_[trap];
                seen.look = looks_;
                const int heading = seen.seen ? Heading(*trap, seen.at, now) : -1;
                const float a = ahead(at);
                // The window runs from the crowd's front reaching the collider to its rear leaving
                // it. With the collider 10 ahead, a half depth and reach of 1 each and speed 4,
                // that is from 2 to 3 seconds. The clamp to 0 covers a collider already alongside.
                const float t0 = std::max(0.0f, (a - halfDepth_ - r) / speed);
                const float t1 = std::max(t0, (a + halfDepth_ + r) / speed);
                // Adding at - now keeps the collider's offset from the moving part while the
                // part's centre follows the patrol path. Without a known heading, as on the first
                // sighting, the current place is the only sample.
                for (int k = 0; k <= kPredictSteps && heading >= 0; ++k)
                    take(at - now +
                         Patrol(*trap, now, heading,
                                t0 + (t1 - t0) * static_cast<float>(k) / kPredictSteps));
                if (heading < 0)
                    take(at);
            } else if (!trap->isMove && trap->mainObj) {
                // A regular motion: a player sees where the blade will be when the crowd gets
                // there, over the time the crowd takes to run past it.
                const float a = ahead(at);
                const float t0 = std::max(0.0f, (a - halfDepth_ - r) / speed);
                const float t1 = std::max(t0, (a + halfDepth_ + r) / speed);
                for (int k = 0; k <= kPredictSteps; ++k)
                    take(
                        Predict(*trap, at, t0 + (t1 - t0) * static_cast<float>(k) / kPredictSteps));
            } else {
                take(at);
            }
            if (item.aheadMax >= -halfDepth_ - 1 && item.aheadMin <= kLookAhead)
                items_.push_back(std::move(item));
        }
        if (trap->isMove && trap->mainObj) {
            // Stored after the collider loop so that all colliders of this trap compare with the
            // previous look. Stored inside it, the second collider would see no movement and lose
            // the heading.
            Sighting& seen = blades_[trap];
            seen.look = looks_;
            seen.at = trap->mainObj->transform().position();
            seen.seen = true;
        }
    }
    // Records not stamped in this look belong to traps that are gone or crashed. The key is a bare
    // address, so an old record must not linger for another object to inherit.
    std::erase_if(blades_, [&](const auto& kv) { return kv.second.look != looks_; });
    for (Coin* coin : scene.FindAll<Coin>())
        if (!coin->isTake) {
            const Vec3 p = coin->transform().position();
            add(lateral(p), 0.3f, ahead(p), 0.3f, 0.6f, false);
        }
    for (PlayerBot* bot : scene.FindAll<PlayerBot>())
        if (!bot->isAddToList && !bot->isRemoveToList &&
            !bot->gameObject().CompareTag(GameData::BotPlayer)) {
            const Vec3 p = bot->transform().position();
            // One recruit outweighs six coins at the same distance, 4.0 against 3.6.
            add(lateral(p), 0.4f, ahead(p), 0.4f, 4.0f, false);
        }
    for (EnemyBot* enemy : scene.FindAll<EnemyBot>()) {
        if (!enemy->isBotRunner || enemy->isFight)
            continue;
        // Only a member above the enemy's level wins the duel; who touches first is luck.
        const auto weaker = std::count_if(levels.begin(), levels.end(),
                                          [&](int l) { return l <= enemy->mergeLevel; });
        // Besides skipping harmless enemies, this covers an empty crowd, which would divide by
        // zero below.
        if (weaker == 0)
            continue;
        // With member levels 0, 0, 1 and 2 against an enemy of level 0, two of four can lose: the
        // share is 0.5 and the value -2.5.
        const float share = static_cast<float>(weaker) / static_cast<float>(levels.size());
        const Vec3 p = enemy->transform().position();
        add(lateral(p), 0.45f, ahead(p), 0.45f, -3.0f * share - 1.0f, false);
    }
    // Only losses are scaled, by the run's caution and a fresh jitter at each look; gains keep
    // their value.
    for (Item& item : items_)
        if (item.value < 0)
            item.value *= caution_ * (0.9f + 0.2f * random.NextValue());
}

float RunnerPilot::Score(float center) const {
    const float lo = center - halfWidth_, hi = center + halfWidth_;
    float score = 0;
    for (const Item& item : items_) {
        // Dangers are widened by a quarter unit on each side so the crowd passes with room to
        // spare, while gains must really be overlapped to count.
        const float margin = item.value < 0 ? 0.25f : 0.0f;
        const float overlap =
            std::min(hi + margin, item.lateralMax) - std::max(lo - margin, item.lateralMin);
        if (overlap <= 0)
            continue;
        // Nearer things count more: there is less time left to dodge them.
        const float dist = std::max(0.0f, item.aheadMin);
        // The weight is 1 at the crowd, a half at 8 units and a quarter at 24.
        const float urgency = 1.0f / (1.0f + dist / 8.0f);
        float amount = item.value;
        if (!item.seenLateral.empty()) {
            const auto in =
                std::count_if(item.seenLateral.begin(), item.seenLateral.end(), [&](float l) {
                    return l + item.reach + margin > lo && l - item.reach - margin < hi;
                });
            // The loss shrinks to the share of samples in the way: two of seven leave 2/7 of it.
            amount *= static_cast<float>(in) / static_cast<float>(item.seenLateral.size());
        }
        // Estimates the members hit from the share of the crowd's width that overlaps, at least
        // one. Ten members, a half width of 1 and an overlap of 0.5 give 2.5, so a trap worth -6
        // costs 15 before urgency.
        if (item.perMember)
            amount *= std::max(
                1.0f, static_cast<float>(crowdSize_) * std::min(1.0f, overlap / (2 * halfWidth_)));
        score += amount * urgency;
    }
    return score;
}

void RunnerPilot::Act(Engine& engine, Finger& finger, Random& random) {
    GameManager* gm = GameManager::Instance();
    BotsController* crowd = gm ? gm->_BotsController.get() : nullptr;
    GameInput* input = GameInput::Instance();
    if (!crowd || !crowd->botsCountObj || !input)
        return;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    // Pressing takes a call of its own; dragging starts on the next one, when there is a touch to
    // lead. Caution is drawn here while it still has its initial value of 1.
    if (!finger.down()) {
        if (caution_ == 1)
            caution_ = 0.8f + 0.4f * random.NextValue();
        finger.Press(engine, Vec2(width * 0.5f, height * 0.3f));
        return;
    }
    if (--lookIn_ <= 0) {
        lookIn_ = kLookEvery;
        Look(*crowd, random);
        float lo = crowd->localClampForOneLeftX, hi = crowd->localClampForOneRightX;
        // Crossed limits collapse to the left one, so all candidates are the same position.
        if (hi < lo)
            hi = lo;
        const float current = crowd->botsCountObj->transform().localPosition().x;
        float best = target_, bestScore = -1e9f;
        constexpr int kSteps = 48;
        for (int i = 0; i <= kSteps; ++i) {
            // Tries 49 positions, both limits included. A tie keeps the leftmost, because only a
            // strictly better score replaces the best.
            const float c = lo + (hi - lo) * static_cast<float>(i) / kSteps;
            // A slight pull to the middle and to where it is heading keeps it from dithering.
            const float s = Score(c) - 0.02f * std::abs(c) - 0.03f * std::abs(c - target_) -
                            0.01f * std::abs(c - current);
            if (s > bestScore) {
                bestScore = s;
                best = c;
            }
        }
        target_ = best;
    }
    const float current = crowd->botsCountObj->transform().localPosition().x;
    // Covers half the remaining gap, up to the step limit, so the crowd slows as it arrives: a gap
    // of 1 gives 0.22, a gap of 0.2 gives 0.1.
    const float step = std::clamp((target_ - current) * 0.5f, -kMaxStep, kMaxStep);
    // The fallback avoids a division by zero. At 0.002 a step of 0.1 needs a lead of 50 over the
    // trailing touch point.
    const float sensitivity = crowd->sensitivity != 0 ? crowd->sensitivity : 0.002f;
    // The crowd moves by the drag's lead over the trailing touch point.
    const float x = input->startTouchPosition.x + step / sensitivity;
    if (x < width * 0.04f || x > width * 0.96f) {
        // Out of room: lift the finger; it goes down again in the middle.
        finger.Release(engine);
        return;
    }
    finger.MoveTo(engine, Vec2(x, finger.position().y));
}

}  // namespace cf
