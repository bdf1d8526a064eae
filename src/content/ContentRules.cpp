/*
 * Checks expanded trees against what the game's components need from each other, beyond the value
 * and reference checks made elsewhere. Check notes the kind of file, walks the tree's objects and
 * then counts the colliders. CheckObject picks rules by component type. Rules mostly read fields
 * through Value and place errors through Loc, so a field left out is judged by its default. Some
 * look further, through the TreeIndex for references in the tree or through templates_ for other
 * files, and mostly skip what does not resolve. Component types have to be registered before the
 * first check.
 */
#include "content/ContentRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <typeindex>

#include "bots/Arrow.h"
#include "bots/Bot.h"
#include "bots/PlayerBot.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/IdleSetting.h"
#include "idle/Spectator.h"
#include "idle/TriggerAction.h"
#include "idle/WaitBarBotUI.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "persistence/GameData.h"
#include "platform/Animator.h"
#include "platform/ComponentRegistry.h"
#include "platform/ComponentType.h"
#include "platform/NavMeshAgent.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/Spline.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "presentation/AudioManager.h"
#include "runner/BotsController.h"
#include "runner/SpawnCoin.h"
#include "runner/Trap.h"

namespace cf {

namespace {

using Json = nlohmann::ordered_json;

// Gives the written value, else the type's default, else a shared null, so callers get a reference
// without testing for absence. c.type must not be null when the field is not written, because the
// fallback reads through it.
const Json& ValueNamed(const ComponentData& c, const std::string& name) {
    static const Json none;
    if (const FieldValue* v = c.Find(name))
        return v->value;
    if (const FieldInfo* f = c.type->Field(name))
        return f->defaultValue.get();
    return none;
}

// Where to point at a field: where it was written, else the entry that brought the component.
SourceLoc LocNamed(const ComponentData& c, const std::string& name) {
    const FieldValue* v = c.Find(name);
    return v ? v->loc : c.loc.Key(name);
}

// Fields are named by their members and types by their classes, so a rename reaches the rules.
template <class T, class M>
const Json& Value(const ComponentData& c, M T::*member) {
    return ValueNamed(c, FieldName(member));
}

template <class T, class M>
SourceLoc Loc(const ComponentData& c, M T::*member) {
    return LocNamed(c, FieldName(member));
}

// Tells a field written in the data from one that only has its default, which Value does not show.
// Rules use it to choose the field an error points at.
template <class T, class M>
bool Written(const ComponentData& c, M T::*member) {
    return c.Find(FieldName(member)) != nullptr;
}

template <class T>
bool Is(const ComponentData& c) {
    // Asked of every component for every rule: a registered type stays where it is, so it is
    // looked up once.
    static const ComponentType* t = nullptr;
    // Each T has its own cached pointer. A lookup that fails leaves it null, so the next call
    // tries again instead of remembering the failure.
    if (!t)
        t = ComponentRegistry::Global().Find(std::type_index(typeid(T)));
    if (!t)
        throw std::logic_error("a content rule names an unregistered component type");
    // Derived types match too. The exact comparison comes first and a type without bases skips
    // IsA, which keeps the common cases cheap. A component without a type gives false.
    return c.type == t || (c.type && !c.type->bases.empty() && c.type->IsA(*t));
}

// Returns the first match in component order, or null. The pointer leads into o, so it is valid
// only while that object's component list stays unchanged.
template <class T>
const ComponentData* Find(const ExpandedObject& o) {
    for (const auto& c : o.components)
        if (Is<T>(c))
            return &c;
    return nullptr;
}

// Null, "" and [] count as unset, while 0, false and {} count as set. It therefore suits
// references and lists, not numbers or flags.
bool IsSet(const Json& v) {
    return !(v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) ||
             (v.is_array() && v.empty()));
}

std::string Str(const Json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

// A value of another type reads as 0 instead of throwing: 3 gives 3, but 3.0 and "3" give 0. Rules
// with a lower limit of 1 then report it as too small.
int Int(const Json& v) {
    return v.is_number_integer() ? v.get<int>() : 0;
}

bool Bool(const Json& v) {
    return v.is_boolean() && v.get<bool>();
}

// Integers and fractions are both accepted; anything else reads as 0.
double Num(const Json& v) {
    return v.is_number() ? v.get<double>() : 0;
}

// An object or a string counts as 0. Callers lean on that: a count above 0 proves the value is an
// array, so it may be indexed below that count.
size_t Count(const Json& v) {
    return v.is_array() ? v.size() : 0;
}

// typeBot as data may write it: by name or by number.
std::string BotKind(const Json& v) {
    // Text passes through unchanged, so a misspelled kind still fails the comparison in
    // CheckChain. The number 1 gives "Shoot"; other integers, and values that are neither text nor
    // integer, give "Fight".
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number_integer())
        return v.get<int>() == 1 ? "Shoot" : "Fight";
    return "Fight";
}

// Some call list (an onEnd or onClick) of the tree asks the crowd controller to end the track.
bool CallsEndRunner(const Json& v) {
    // An object is judged by its own two keys and not searched below, while an array is searched
    // entry by entry, nested arrays included. [{"method": "EndRunner", "component":
    // "BotsController"}] gives true; without the component key it gives false.
    if (v.is_object()) {
        auto is = [&](const char* key, const char* text) {
            auto it = v.find(key);
            return it != v.end() && it->is_string() && it->get_ref<const std::string&>() == text;
        };
        return is("method", "EndRunner") && is("component", "BotsController");
    }
    if (v.is_array())
        for (const auto& e : v)
            if (CallsEndRunner(e))
                return true;
    return false;
}

}  // namespace

void ContentRules::Check(const std::string& file, const TreeIndex& t) {
    // Set before the walk because CheckGrid reads it. Each call sets it anew, so one ContentRules
    // can check many files in turn.
    levelFile_ = file.rfind("levels/", 0) == 0;
    t.VisitAll([&](const ExpandedObject& o) { CheckObject(t, o); });
    CheckSize(file, t.roots());
}

void ContentRules::CheckSize(const std::string& file,
                             const std::vector<const ExpandedObject*>& roots) {
    size_t colliders = 0;
    // The count is the sum over all roots. A component adds at most 1, since the || gives a single
    // bool, but an object with a box and a sphere adds 2.
    for (const ExpandedObject* r : roots)
        TreeIndex::Visit(*r, [&](const ExpandedObject& o) {
            for (const auto& c : o.components)
                colliders += c.type && (Is<BoxCollider>(c) || Is<SphereCollider>(c) ||
                                        Is<CapsuleCollider>(c));
        });
    // The limit itself is allowed; only a count above it is an error.
    if (colliders > kMaxColliders)
        errors_.Add({file, ""}, fmt::format("one spawn of this file holds {} colliders; at most "
                                            "{} can be played",
                                            colliders, kMaxColliders));
}

// As Scene resolves; nullptr for a reference that does not resolve (TreeValidator reports it).
const ExpandedObject* ContentRules::Resolve(const TreeIndex& t, const ComponentData& c,
                                            const std::string& ref) const {
    return t.Resolve(c, ref).object;
}

const ExpandedObject* ContentRules::TemplateRoot(const Json& path) const {
    // Null stands for two cases: a path the map does not hold, and one the loader stored without a
    // tree. Callers treat them alike and skip the entry.
    auto it = templates_.find(Str(path));
    return it == templates_.end() ? nullptr : it->second;
}

void ContentRules::CheckObject(const TreeIndex& t, const ExpandedObject& o) {
    for (const auto& c : o.components) {
        // Has to come before the rules: reading a field that was not written goes through c.type.
        if (!c.type)
            continue;
        // A component takes the first branch that matches, and a derived type takes its base's
        // branch. A rule that must run in addition to one of these belongs with the separate ifs
        // below, as the speed checks do.
        if (Is<Bot>(c))
            CheckBot(t, o, c);
        else if (Is<Trap>(c))
            CheckTrap(c);
        else if (Is<GridSetting>(c))
            CheckGrid(c);
        else if (Is<GridPoint>(c))
            CheckGridPoint(c);
        else if (Is<BotsController>(c))
            CheckCrowd(t, c);
        else if (Is<GameUI>(c))
            CheckHud(c);
        else if (Is<AudioManager>(c))
            CheckAudio(c);
        else if (Is<GameManager>(c))
            CheckCatalogue(c);
        else if (Is<GameData>(c))
            CheckLevelList(c);
        else if (Is<MergeSetting>(c)) {
            // These two chains must hold player bots, hence true. CheckCatalogue checks the chains
            // of GameManager with false.
            CheckChain(c, FieldName(&MergeSetting::charactersFighterLvlUp), "Fight", true);
            CheckChain(c, FieldName(&MergeSetting::charactersShooterLvlUp), "Shoot", true);
        } else if (Is<Spline>(c)) {
            CheckSpline(c);
            CheckPathReach(c);
        } else if (Is<SpawnCoin>(c))
            CheckCoinPile(c);
        else if (Is<ActionBot>(c))
            CheckStation(t, c);
        else if (Is<WaitBarBotUI>(c))
            CheckPayoutBar(c);
        // A bot is also checked above: its battle speed is checked here as well.
        if (Is<Bot>(c))
            CheckSpeed(c, FieldName(&Bot::moveSpeed), "a bot chasing in battle");
        if (Is<BotsController>(c))
            CheckSpeed(c, FieldName(&BotsController::moveSpeed), "the crowd on its track");
        if (Is<Spectator>(c))
            CheckSpeed(c, FieldName(&Spectator::moveSpeed), "a spectator walking the park");
        if (Is<Arrow>(c))
            CheckSpeed(c, FieldName(&Arrow::speedThrow), "an arrow in flight");
    }
}

void ContentRules::CheckBot(const TreeIndex& t, const ExpandedObject& o, const ComponentData& c) {
    // Find looks only at the components of o, so an Animator on a child object does not satisfy
    // the rule.
    if (const ComponentData* anim = Find<Animator>(o)) {
        if (!IsSet(Value(*anim, Animator::ControllerField())))
            errors_.Add(Loc(*anim, Animator::ControllerField()),
                        "a bot's Animator needs a controller: every bot plays Run, Fight and "
                        "Death");
    } else {
        errors_.Add(c.loc, "a bot needs an Animator on its own object");
    }
    if (!Find<NavMeshAgent>(o))
        errors_.Add(c.loc, "a bot needs a NavMeshAgent on its own object: battles walk it");
    const Json& parts = Value(c, &Bot::partBody);
    // Only entry 0 is examined, and the count makes parts[0] valid. A reference that does not
    // resolve gives null and adds no second error here.
    if (Count(parts) > 0 && parts[0].is_string()) {
        const std::string ref = parts[0].get<std::string>();
        const ExpandedObject* first = Resolve(t, c, ref);
        if (first && !Find<SkinnedMeshRenderer>(*first))
            errors_.Add(Loc(c, &Bot::partBody).Index(0),
                        "body part \"" + ref +
                            "\" needs a SkinnedMeshRenderer: the first part wears the bot's skin");
    }
}

void ContentRules::CheckTrap(const ComponentData& c) {
    // The error points at points when that field was written, even as [], and otherwise at isMove,
    // the setting that makes the points necessary. The wall check below chooses its location in
    // the same way.
    if (Bool(Value(c, &Trap::isMove)) && Count(Value(c, &Trap::points)) == 0)
        errors_.Add(Written(c, &Trap::points) ? Loc(c, &Trap::points) : Loc(c, &Trap::isMove),
                    "a patrolling trap (isMove) needs at least one of its points");
    if (Bool(Value(c, &Trap::isWallCrash)) && !IsSet(Value(c, &Trap::wallCrashPrefab)))
        errors_.Add(Written(c, &Trap::wallCrashPrefab) ? Loc(c, &Trap::wallCrashPrefab)
                                                       : Loc(c, &Trap::isWallCrash),
                    "a breakable wall (isWallCrash) needs a wallCrashPrefab to shatter into");
}

void ContentRules::CheckGrid(const ComponentData& c) {
    const int gx = Int(Value(c, &GridSetting::gridX));
    const int gz = Int(Value(c, &GridSetting::gridZ));
    // Each axis and each limit is tested on its own, so a grid of 0 along X and too many along Z
    // gets both errors in one run.
    if (gx < 1)
        errors_.Add(Loc(c, &GridSetting::gridX), "a grid needs at least one cell along X");
    if (gz < 1)
        errors_.Add(Loc(c, &GridSetting::gridZ), "a grid needs at least one cell along Z");
    if (gx > kMaxGridSide)
        errors_.Add(
            Loc(c, &GridSetting::gridX),
            fmt::format("a grid has at most {} cells along X; this one {}", kMaxGridSide, gx));
    if (gz > kMaxGridSide)
        errors_.Add(
            Loc(c, &GridSetting::gridZ),
            fmt::format("a grid has at most {} cells along Z; this one {}", kMaxGridSide, gz));
    const double space = Num(Value(c, &GridSetting::gridSpace));
    // Written as a negation so that NaN fails along with 0 and negative distances; isfinite then
    // rules out infinity.
    if (!(space > 0) || !std::isfinite(space))
        errors_.Add(Loc(c, &GridSetting::gridSpace),
                    "the cells need a distance above 0 between them: at 0 they all stand on one "
                    "spot and no bot can be picked from another");
    const size_t n = Count(Value(c, &GridSetting::EnemyBotsPrefabsSpawn));
    const bool playerGrid = Bool(Value(c, &GridSetting::isPlayerGrid));
    // An empty list is the normal state of a player grid. For an enemy grid it draws a warning
    // only in a level file, and the checks that follow concern filled lists.
    if (n == 0) {
        // The template of an arena leaves the list to the level that places it.
        if (!playerGrid && levelFile_)
            errors_.Warn(Loc(c, &GridSetting::EnemyBotsPrefabsSpawn),
                         "the enemy grid lists no enemies: every battle of this level is won at "
                         "once");
        return;
    }
    if (playerGrid) {
        errors_.Add(Loc(c, &GridSetting::EnemyBotsPrefabsSpawn),
                    "only the enemy grid spawns enemies: the player grid never reads this list");
        return;
    }
    // A side below 1 has been reported already, and a cell count made from it would only add a
    // misleading warning.
    if (gx < 1 || gz < 1)
        return;
    // Widened before multiplying, because a side above the limit is reported without returning and
    // the product could overflow an int. On a 4 x 3 grid of 12 cells, 11 enemies pass and 12 draw
    // the warning.
    const long long cells = static_cast<long long>(gx) * gz;
    // The game has an answer for it (nothing spawned, the battle won at once), so it runs.
    if (static_cast<long long>(n) >= cells)
        errors_.Warn(Loc(c, &GridSetting::EnemyBotsPrefabsSpawn),
                     fmt::format("{} enemies cannot stand on a {} x {} grid: it spawns none at all "
                                 "unless a cell stays free, so it takes at most {}",
                                 n, gx, gz, cells - 1));
}

void ContentRules::CheckSpline(const ComponentData& c) {
    // Equal points collapse in the set: [0,0,0], [0,0,0], [0,0,5] leaves 2 and passes, while the
    // first two alone leave 1 and fail. Entries that are not arrays of 3 are not counted.
    std::set<std::vector<double>> distinct;
    for (const auto& p : Value(c, &Spline::points))
        if (p.is_array() && p.size() == 3)
            distinct.insert({Num(p[0]), Num(p[1]), Num(p[2])});
    if (distinct.size() < 2)
        errors_.Add(Loc(c, &Spline::points),
                    fmt::format("a path needs at least two distinct points; this one has {}: "
                                "nothing following it could ever reach its end",
                                distinct.size()));
}

// A point far off leaves the follower crawling towards it, or a curve that float can no longer
// measure: the level ends stuck.
void ContentRules::CheckPathReach(const ComponentData& c) {
    const Json& points = Value(c, &Spline::points);
    for (size_t i = 0; i < Count(points); ++i) {
        const Json& p = points[i];
        if (!p.is_array())
            continue;  // its type is reported already
        // Stops at the first coordinate out of range, so a point gets one error however many of
        // its coordinates are off. A coordinate that is not a number reads as 0 and passes here.
        for (size_t k = 0; k < p.size(); ++k) {
            const double v = Num(p[k]);
            if (std::isfinite(v) && std::abs(v) <= kMaxPathReach)
                continue;
            errors_.Add(Loc(c, &Spline::points).Index(i),
                        fmt::format("a path's points lie within {} m of its object; this one is "
                                    "{} away",
                                    kMaxPathReach, v));
            break;
        }
    }
}

// The pile is laid out column by column, each a stack of gridZ coins: no stack means no coin
// is ever paid out, and huge ones pile coins out of sight.
void ContentRules::CheckCoinPile(const ComponentData& c) {
    // The fields are handled by name so that one test serves both sides. Both are tried even if
    // the first fails, and both limits are allowed values.
    for (const std::string& field : {FieldName(&SpawnCoin::gridX), FieldName(&SpawnCoin::gridZ)}) {
        const int n = Int(ValueNamed(c, field));
        if (n < 1 || n > kMaxCoinGridSide)
            errors_.Add(LocNamed(c, field),
                        fmt::format("a coin pile has 1 to {} coins along each side; this one {}",
                                    kMaxCoinGridSide, n));
    }
    const double space = Num(Value(c, &SpawnCoin::gridSpace));
    // The negation also catches NaN, and an infinite distance fails the upper limit.
    if (!(space > 0) || space > kMaxCoinSpace)
        errors_.Add(Loc(c, &SpawnCoin::gridSpace),
                    fmt::format("coins of a pile stand above 0 and at most {} apart; these {}",
                                kMaxCoinSpace, space));
    const Json& origin = Value(c, &SpawnCoin::gridOrigin);
    // The offset is counted in spacings and not in metres, which is why it is held against the
    // longest allowed side. One error is enough for the whole vector.
    for (size_t k = 0; k < Count(origin); ++k) {
        const double v = Num(origin[k]);
        if (!std::isfinite(v) || std::abs(v) > kMaxCoinGridSide) {
            errors_.Add(Loc(c, &SpawnCoin::gridOrigin),
                        fmt::format("a pile's first coin lies within {} spacings of its "
                                    "spawner; this one {}",
                                    kMaxCoinGridSide, v));
            break;
        }
    }
}

void ContentRules::CheckSpeed(const ComponentData& c, const std::string& field, const char* what) {
    const double v = Num(ValueNamed(c, field));
    // Fails for 0, negative values and NaN, and for a speed written as text, which Num reads as 0.
    // The maximum itself is allowed.
    if (!(v > 0) || v > kMaxSpeed)
        errors_.Add(LocNamed(c, field),
                    fmt::format("{} needs a speed above 0 and at most {}; {} never gets anywhere "
                                "or past everything",
                                what, kMaxSpeed, v));
}

void ContentRules::CheckStation(const TreeIndex& t, const ComponentData& c) {
    // A station shows and hides its zones by index while each zone reports its own type, so a
    // zone out of place opens the wrong door: a station for sale would show its bot zone.
    static const char* const kZones[] = {"PayZone", "StayNewBot", "MergeBot"};
    const Json& zones = Value(c, &ActionBot::_triggersAction);
    const SourceLoc at = Loc(c, &ActionBot::_triggersAction);
    // The comparison below goes by index, so a list of another length is reported once and not
    // compared entry by entry.
    if (Count(zones) != 3) {
        errors_.Add(at, fmt::format("a station needs its 3 zones in this order: 0 PayZone, 1 "
                                    "StayNewBot, 2 MergeBot; it lists {}",
                                    Count(zones)));
        return;
    }
    for (size_t i = 0; i < 3; ++i) {
        const ExpandedObject* zone = Resolve(t, c, Str(zones[i]));
        const ComponentData* trigger = zone ? Find<TriggerAction>(*zone) : nullptr;
        if (!zone)
            continue;  // reported by the reference check
        if (!trigger) {
            errors_.Add(at.Index(i),
                        fmt::format("zone {} \"{}\" has no TriggerAction", i, Str(zones[i])));
            continue;
        }
        const Json& type = Value(*trigger, &TriggerAction::_typeTrigger);
        // The type may be written by name or by number. With 2 at entry 1 the name becomes
        // "MergeBot", which differs from "StayNewBot" and is an error. A number outside 0 to 2
        // becomes an empty name and fails at every entry.
        const std::string name =
            type.is_string() ? type.get<std::string>()
            : type.is_number_integer() && type.get<int>() >= 0 && type.get<int>() < 3
                ? kZones[type.get<int>()]
                : Str(type);
        if (name != kZones[i])
            errors_.Add(at.Index(i),
                        fmt::format("entry {} must be the station's {} zone, but \"{}\" is a {} "
                                    "zone",
                                    i, kZones[i], Str(zones[i]), name));
    }
}

void ContentRules::CheckPayoutBar(const ComponentData& c) {
    const int full = Int(Value(c, &WaitBarBotUI::maxWaitStayBot));
    const int take = Int(Value(c, &WaitBarBotUI::maxCountTake));
    // The test for take <= 0 has to stand first, since it keeps the remainder from dividing by 0.
    // With 60 and 5 the remainder is 0 and nothing is reported; with 60 and 7 it is 4, which draws
    // the warning.
    if (take <= 0 || full % take != 0)
        errors_.Warn(Loc(c, &WaitBarBotUI::maxCountTake),
                     fmt::format("maxWaitStayBot {} is not a multiple of maxCountTake {}: the "
                                 "count never reaches 0, so the station's bot never sleeps",
                                 full, take));
}

void ContentRules::CheckGridPoint(const ComponentData& c) {
    if (Count(Value(c, &GridPoint::colorSprite)) < 2)
        errors_.Add(Loc(c, &GridPoint::colorSprite),
                    "a cell needs two colours at least: 0 normal, 1 drop target");
}

void ContentRules::CheckCrowd(const TreeIndex& t, const ComponentData& c) {
    const Json& crowd = Value(c, &BotsController::mainListBotsCount);
    for (size_t i = 0; i < Count(crowd); ++i) {
        const ExpandedObject* bot = Resolve(t, c, Str(crowd[i]));
        // An entry that does not resolve gives null and is passed over, so this error is only
        // about an object that exists but lacks the component.
        if (bot && !Find<PlayerBot>(*bot))
            errors_.Add(Loc(c, &BotsController::mainListBotsCount).Index(i),
                        "crowd member \"" + Str(crowd[i]) +
                            "\" needs a PlayerBot: the crowd's survivors fight for the player");
    }
}

void ContentRules::CheckHud(const ComponentData& c) {
    struct List {
        std::string field;
        size_t size;
        const char* what;
    };
    for (const List& l :
         {List{FieldName(&GameUI::Buttons), 4, "4 buttons: 0 start, 1 restart, 2 next, 3 fight"},
          List{FieldName(&GameUI::Tutorials), 2, "2 hints: 0 runner drag hint, 1 merge hint"}}) {
        const Json& v = ValueNamed(c, l.field);
        // The sizes are minimums: further entries are allowed and not looked at. The continue is
        // needed because the loop below indexes v up to l.size.
        if (Count(v) < l.size) {
            errors_.Add(LocNamed(c, l.field), fmt::format("needs {}; it has {}", l.what, Count(v)));
            continue;
        }
        for (size_t i = 0; i < l.size; ++i)
            if (!IsSet(v[i]))
                errors_.Add(LocNamed(c, l.field).Index(i),
                            fmt::format("entry {} is not set; the HUD needs {}", i, l.what));
    }
}

void ContentRules::CheckAudio(const ComponentData& c) {
    if (Count(Value(c, &AudioManager::fireworks)) == 0)
        errors_.Add(Loc(c, &AudioManager::fireworks),
                    "needs at least one firework clip to pick from");
    // Runs even when the list of fireworks is empty, so the other clip names are still checked in
    // the same run.
    CheckClipNames(c);
}

void ContentRules::CheckClipNames(const ComponentData& c) {
    // Every clip is played by its name in the table: a name the table lacks is a moment that
    // would stay silent, a name listed twice one whose second entry never plays.
    std::set<std::string> names;
    // The whole table is collected before any name is looked up, so the order of clips in the data
    // does not matter.
    const Json& table = Value(c, &AudioManager::clips);
    for (size_t i = 0; i < Count(table); ++i) {
        // The contains test is required: on a const value, operator[] must not be used with a key
        // that is absent.
        if (!table[i].is_object() || !table[i].contains("name") || !table[i]["name"].is_string())
            continue;
        const std::string name = table[i]["name"].get<std::string>();
        // insert reports false for a name already present, so of two entries named "tap" the later
        // one gets the error.
        if (!names.insert(name).second)
            errors_.Add(Loc(c, &AudioManager::clips).Index(i).Key("name"),
                        fmt::format("clip \"{}\" is listed twice; only the first plays", name));
    }
    // mayBeEmpty is true for the three music fields, where "" means no music. For the others "" is
    // looked up like a name and reported when the table lacks it. Values that are not text are
    // passed over.
    const auto check = [&](const Json& v, const SourceLoc& at, bool mayBeEmpty) {
        if (!v.is_string() || (mayBeEmpty && v.get<std::string>().empty()))
            return;
        if (!names.count(v.get<std::string>()))
            errors_.Add(at, fmt::format("unknown clip \"{}\": the clips table has no clip of that "
                                        "name",
                                        v.get<std::string>()));
    };
    const Json& fireworks = Value(c, &AudioManager::fireworks);
    for (size_t i = 0; i < Count(fireworks); ++i)
        check(fireworks[i], Loc(c, &AudioManager::fireworks).Index(i), false);
    check(Value(c, &AudioManager::tap), Loc(c, &AudioManager::tap), false);
    check(Value(c, &AudioManager::gameOver), Loc(c, &AudioManager::gameOver), false);
    check(Value(c, &AudioManager::levelPassed), Loc(c, &AudioManager::levelPassed), false);
    check(Value(c, &AudioManager::musicRun), Loc(c, &AudioManager::musicRun), true);
    check(Value(c, &AudioManager::musicBattle), Loc(c, &AudioManager::musicBattle), true);
    check(Value(c, &AudioManager::musicPark), Loc(c, &AudioManager::musicPark), true);
    // The moments the code names may go without a clip, but probably should not.
    for (const std::string& moment : AudioManager::Moments())
        if (!names.count(moment))
            errors_.Warn(Loc(c, &AudioManager::clips),
                         fmt::format("the game plays clip \"{}\" at one of its moments; the "
                                     "table has none, so that moment is silent",
                                     moment));
}

void ContentRules::CheckChain(const ComponentData& c, const std::string& field,
                              const std::string& kind, bool playerBots) {
    const Json& chain = ValueNamed(c, field);
    const SourceLoc at = LocNamed(c, field);
    if (Count(chain) == 0) {
        errors_.Add(at, "the merge chain is empty: no " + kind + " bot could ever be promoted");
        return;
    }
    // The position in the list is the merge level the entry must have: a bot of level 1 at entry 2
    // is an error. Level, kind and PlayerBot are tested independently, so one entry can get three
    // errors.
    for (size_t i = 0; i < chain.size(); ++i) {
        const std::string path = Str(chain[i]);
        const ExpandedObject* root = TemplateRoot(chain[i]);
        const ComponentData* bot = root ? Find<Bot>(*root) : nullptr;
        if (!bot)
            continue;  // a missing file or component is reported already
        const int level = Int(Value(*bot, &Bot::mergeLevel));
        if (level != static_cast<int>(i))
            errors_.Add(at.Index(i),
                        fmt::format("entry {} of the chain must have merge level {}, but \"{}\" "
                                    "has merge level {}",
                                    i, i, path, level));
        const std::string type = BotKind(Value(*bot, &Bot::typeBot));
        if (type != kind)
            errors_.Add(at.Index(i), fmt::format("\"{}\" is a {} bot in the chain of {} bots", path,
                                                 type, kind));
        // root cannot be null here, because bot was found on it.
        if (playerBots && !Find<PlayerBot>(*root))
            errors_.Add(at.Index(i), "template \"" + path +
                                         "\" needs a PlayerBot on its root: merged bots fight on "
                                         "the player's side");
    }
}

void ContentRules::CheckCatalogue(const ComponentData& c) {
    CheckChain(c, FieldName(&GameManager::charactersFighterLvlUp), "Fight", false);
    CheckChain(c, FieldName(&GameManager::charactersShooterLvlUp), "Shoot", false);

    const Json& all = Value(c, &GameManager::AllBots);
    const SourceLoc allAt = Loc(c, &GameManager::AllBots);
    // Maps each bot name to the index of the first entry that carries it, both to report
    // duplicates and to look up the chains below.
    std::map<std::string, size_t> byName;
    bool complete = true;
    for (size_t i = 0; i < Count(all); ++i) {
        const ExpandedObject* root = TemplateRoot(all[i]);
        const ComponentData* bot = root ? Find<Bot>(*root) : nullptr;
        // The entry's name cannot be known, so the lookup of chain names at the end is given up.
        // Duplicates among the other entries are still reported.
        if (!bot) {
            complete = false;
            continue;
        }
        const std::string name = Str(Value(*bot, &Bot::NameBot));
        if (name.empty()) {
            errors_.Add(allAt.Index(i), "\"" + Str(all[i]) +
                                            "\" has no NameBot: the catalogue spawns bots by name");
            continue;
        }
        // emplace leaves an existing name alone, so it->second is the earlier entry. If entries 0
        // and 3 share a name, the error stands at 3 and mentions 0.
        auto [it, added] = byName.emplace(name, i);
        if (!added)
            errors_.Add(allAt.Index(i),
                        fmt::format("NameBot \"{}\" is also the name of entry {}: only the first "
                                    "of the two can ever be spawned",
                                    name, it->second));
    }
    if (!complete)
        return;  // a name may live in the entry that failed to load
    // Runs only with every AllBots name known. A chain bot with an empty name is reported here
    // too, since empty names were not put into byName.
    for (const std::string& field : {FieldName(&GameManager::charactersFighterLvlUp),
                                     FieldName(&GameManager::charactersShooterLvlUp)}) {
        const Json& chain = ValueNamed(c, field);
        for (size_t i = 0; i < Count(chain); ++i) {
            const ExpandedObject* root = TemplateRoot(chain[i]);
            const ComponentData* bot = root ? Find<Bot>(*root) : nullptr;
            if (!bot)
                continue;
            const std::string name = Str(Value(*bot, &Bot::NameBot));
            if (!byName.count(name))
                errors_.Add(LocNamed(c, field).Index(i),
                            "NameBot \"" + name + "\" of \"" + Str(chain[i]) +
                                "\" names no AllBots entry: promotion spawns the next level by "
                                "name from AllBots");
        }
    }
}

void ContentRules::CheckLevelList(const ComponentData& c) {
    const Json& levels = Value(c, &GameData::levelsPrefab);
    if (Count(levels) == 0) {
        errors_.Add(Loc(c, &GameData::levelsPrefab),
                    "lists no level: there would be nothing to play");
        return;
    }
    // What one level's park contributes to the comparison after the loop. The location is kept so
    // that a mismatch can be reported at the station's own entry in that level.
    struct Park {
        std::string level;
        SourceLoc at;
        std::vector<std::string> stations;  // typeAction of each, in record order
    };
    std::vector<Park> parks;
    for (const auto& entry : levels) {
        const ExpandedObject* root = TemplateRoot(entry);
        // A level stored without a tree is skipped, and under LoadForPlay that is the case for the
        // levels not read yet. Neither CheckLevel nor the park comparison sees them in that run.
        if (!root)
            continue;
        CheckLevel(Str(entry), *root);
        const TreeIndex t({root}, false);
        // Takes one park per level, the first in path order. CheckLevel already reports a level
        // with several, so the others are not compared.
        if (const ExpandedObject* o = t.FirstInPathOrder(
                [](const ExpandedObject& x) { return Find<IdleSetting>(x) != nullptr; })) {
            const ComponentData* idle = Find<IdleSetting>(*o);
            Park park{Str(entry), Loc(*idle, &IdleSetting::countActions), {}};
            for (const auto& ref : Value(*idle, &IdleSetting::countActions)) {
                const ExpandedObject* station = Resolve(t, *idle, Str(ref));
                const ComponentData* action = station ? Find<ActionBot>(*station) : nullptr;
                // A station that cannot be read still adds an empty entry. Without it the later
                // stations would move up and be compared with the wrong index.
                park.stations.push_back(action ? Str(Value(*action, &ActionBot::typeAction)) : "");
            }
            parks.push_back(std::move(park));
        }
    }
    // Record i of the idle park file belongs to station i whichever level is played, so every
    // level's park lists the same stations; a later one may only add some at the end.
    for (size_t k = 1; k < parks.size(); ++k) {
        // Each park is compared with the first one and not with its neighbour, so the errors share
        // one point of reference.
        const Park& first = parks.front();
        const Park& p = parks[k];
        // Only the common length is compared: stations A, B against A, B, C compares two and
        // passes, while A, B against B, A fails at station 0.
        const size_t n = std::min(first.stations.size(), p.stations.size());
        for (size_t i = 0; i < n; ++i)
            if (p.stations[i] != first.stations[i]) {
                errors_.Add(
                    p.at.Index(i),
                    fmt::format("in {} station {} is a {} station, but a {} station in "
                                "{}: record {} of the idle park file belongs to station "
                                "{} in every level",
                                p.level, i, p.stations[i], first.stations[i], first.level, i, i));
                // One station inserted early shifts those after it, so only the first mismatch of
                // a level is reported.
                break;
            }
    }
}

void ContentRules::CheckLevel(const std::string& path, const ExpandedObject& root) {
    // One walk over the whole level fills these counts and flags, and they are judged afterwards,
    // because a single object cannot show that something is missing or doubled.
    int crowds = 0, boards = 0, playerGrids = 0, enemyGrids = 0, parks = 0;
    bool endRunner = false, startCrowd = false;
    TreeIndex::Visit(root, [&](const ExpandedObject& o) {
        for (const auto& c : o.components) {
            if (!c.type)
                continue;
            if (Is<BotsController>(c)) {
                ++crowds;
                // Either source fills the crowd: a listed member here, or a PlayerBot with
                // isStartBot anywhere in the level. The two may be met in any order.
                startCrowd |= Count(Value(c, &BotsController::mainListBotsCount)) > 0;
            }
            boards += Is<MergeSetting>(c);
            parks += Is<IdleSetting>(c);
            // Each GridSetting counts on one side only. One that does not write isPlayerGrid is
            // placed by the field's default.
            if (Is<GridSetting>(c))
                ++(Bool(Value(c, &GridSetting::isPlayerGrid)) ? playerGrids : enemyGrids);
            if (Is<PlayerBot>(c))
                startCrowd |= Bool(Value(c, &PlayerBot::isStartBot));
            // Looks through the written fields of each typed component, not just known event
            // lists, so the call is found wherever the level places it. Defaults are not searched.
            for (const auto& f : c.fields)
                endRunner |= CallsEndRunner(f.value);
        }
    });
    const SourceLoc at{path, ""};
    struct One {
        int count;
        const char* what;
    };
    // Both none and several are errors: a level with two merge boards is reported just as one
    // without any.
    for (const One& one : {One{crowds, "crowd controller (BotsController)"},
                           One{boards, "merge board (MergeSetting)"},
                           One{playerGrids, "player grid (GridSetting with isPlayerGrid)"},
                           One{enemyGrids, "enemy grid (GridSetting without isPlayerGrid)"},
                           One{parks, "idle park (IdleSetting)"}})
        if (one.count != 1)
            errors_.Add(at, fmt::format("a level needs exactly one {}; this one has {}", one.what,
                                        one.count));
    // Asked only when there is exactly one controller. With none or several, the error above
    // already names the cause and this one would merely follow from it. The empty crowd check
    // below has the same condition.
    if (crowds == 1 && !endRunner)
        errors_.Add(at,
                    "nothing calls EndRunner of the BotsController (for example the "
                    "follower's onEnd): the crowd would stop at the end of the track for good");
    if (crowds == 1 && !startCrowd)
        errors_.Add(at,
                    "the crowd starts empty (no PlayerBot with isStartBot, nothing in "
                    "mainListBotsCount): the level would be lost at the start");
    // Starts at the root with no board above it; the flag is then handed down the tree.
    CheckGridsUnderBoard(root, false);
}

// The battle lifts each bot to its grid's parent, and the start of the idle part hides the
// board's object: a grid outside that object leaves its survivors and its fallen in the park.
void ContentRules::CheckGridsUnderBoard(const ExpandedObject& o, bool underBoard) {
    // True from the object that carries the MergeSetting downwards. Once set it stays set for the
    // whole branch, and siblings of that object are not affected.
    const bool board = underBoard || std::any_of(o.components.begin(), o.components.end(),
                                                 [](const ComponentData& c) {
                                                     return c.type && Is<MergeSetting>(c);
                                                 });
    // Grids are tested on the children while board describes o, because the bots go to the grid's
    // parent. With Root > Board > Grid nothing is reported. With Root > Grid there is a warning,
    // and likewise for a grid on the board's own object when its parent is outside the board.
    for (const ExpandedObject& child : o.children) {
        if (!board)
            for (const ComponentData& c : child.components)
                if (c.type && Is<GridSetting>(c))
                    errors_.Warn(c.loc,
                                 "the battle lifts its bots to the grid's parent, and the idle "
                                 "part hides only the merge board's object: the survivors and "
                                 "the fallen would stay in the park; put the grids under the "
                                 "object that carries the MergeSetting");
        CheckGridsUnderBoard(child, board);
    }
}

}  // namespace cf
