#pragma once
#include <map>
#include <string>
#include <vector>

#include "content/ErrorSink.h"
#include "content/ExpandedObject.h"
#include "content/TreeIndex.h"

namespace cf {

// The game's own demands on content, beyond values and references that resolve: merge chains
// in step with merge levels, bots with the parts they use, traps whose mode has what it moves,
// enemy grids that can be filled, levels that can be played to their end. Content that breaks
// one of these loads fine field by field but leaves the game doing nothing, or the wrong thing,
// without a word. Content the game handles but that is probably a mistake gets a warning.
class ContentRules {
  public:
    // templates: the expanded root of every template and level file, nullptr for one that could
    // not be fully expanded (its problems are reported already).
    ContentRules(const std::map<std::string, const ExpandedObject*>& templates, ErrorSink& errors)
        : templates_(templates), errors_(errors) {}

    // One spawn of file, through the index TreeValidator::Index built of it.
    void Check(const std::string& file, const TreeIndex& t);
    // What a level needs to be played to its end, for a level read on its own (when first
    // played). The scene's level list checks every level it names this way when they are all
    // read at once, and compares their parks too.
    void CheckLevelFile(const std::string& path, const ExpandedObject& root) {
        CheckLevel(path, root);
    }

    // What one spawned tree may hold: more is no level anyone could play at a frame rate (its
    // objects are counted as it is expanded).
    static constexpr int kMaxGridSide = 20;
    static constexpr size_t kMaxColliders = 2000;
    static constexpr double kMaxSpeed = 100;
    // How far from its object a path's point may lie, in metres: the longest shipped track
    // runs 400, and past some thousands a float no longer places a step of a frame.
    static constexpr double kMaxPathReach = 1000;
    // A station's coin pile: columns and stacks of at most this many coins, this far apart.
    static constexpr int kMaxCoinGridSide = 20;
    static constexpr double kMaxCoinSpace = 10;

  private:
    const ExpandedObject* Resolve(const TreeIndex& t, const ComponentData& c,
                                  const std::string& ref) const;
    const ExpandedObject* TemplateRoot(const nlohmann::ordered_json& path) const;

    void CheckObject(const TreeIndex& t, const ExpandedObject& o);
    void CheckBot(const TreeIndex& t, const ExpandedObject& o, const ComponentData& c);
    void CheckTrap(const ComponentData& c);
    void CheckGrid(const ComponentData& c);
    void CheckSize(const std::string& file, const std::vector<const ExpandedObject*>& roots);
    void CheckSpline(const ComponentData& c);
    void CheckPathReach(const ComponentData& c);
    void CheckCoinPile(const ComponentData& c);
    void CheckSpeed(const ComponentData& c, const std::string& field, const char* what);
    void CheckStation(const TreeIndex& t, const ComponentData& c);
    void CheckPayoutBar(const ComponentData& c);
    void CheckGridPoint(const ComponentData& c);
    void CheckCrowd(const TreeIndex& t, const ComponentData& c);
    void CheckHud(const ComponentData& c);
    void CheckAudio(const ComponentData& c);
    // Every clip an AudioManager names is in its table, listed once.
    void CheckClipNames(const ComponentData& c);
    // A merge chain: entry i is a bot of merge level i and of the chain's kind.
    void CheckChain(const ComponentData& c, const std::string& field, const std::string& kind,
                    bool playerBots);
    void CheckCatalogue(const ComponentData& c);
    void CheckLevelList(const ComponentData& c);
    void CheckLevel(const std::string& path, const ExpandedObject& root);
    void CheckGridsUnderBoard(const ExpandedObject& o, bool underBoard);

    const std::map<std::string, const ExpandedObject*>& templates_;
    ErrorSink& errors_;
    bool levelFile_ = false;  // the tree being checked is a level's
};

}  // namespace cf
