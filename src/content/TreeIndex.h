#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/ExpandedObject.h"

namespace cf {

// The objects of one spawned tree by path and by id, found as Scene resolves references, so
// every check of a tree agrees with the scene on what a reference names.
class TreeIndex {
  public:
    // Called for an id met again; the first object with it keeps the id.
    using DuplicateId =
        std::function<void(const ExpandedObject& again, const ExpandedObject& first)>;
    using Visitor = std::function<void(const ExpandedObject&)>;

    // Why a reference names no object.
    enum class Miss { None, Unset, NoId, NoPath, Ambiguous };
    struct Found {
        const ExpandedObject* object = nullptr;
        Miss miss = Miss::None;
    };

    // A template's single root is at path "", the scene's roots at their names, as Scene builds
    // them.
    TreeIndex(std::vector<const ExpandedObject*> roots, bool sceneRoots,
              const DuplicateId& onDuplicateId = nullptr);

    // "#id" anywhere in the tree, "." the component's scope object, else a path below the scope.
    Found Resolve(const ComponentData& c, const std::string& ref) const;

    // Every object, depth first, one root after the other.
    void VisitAll(const Visitor& visit) const;
    static void Visit(const ExpandedObject& o, const Visitor& visit);

    // The object of least path for which pick holds, the first placed of equal paths.
    const ExpandedObject* FirstInPathOrder(
        const std::function<bool(const ExpandedObject&)>& pick) const;

    const std::vector<const ExpandedObject*>& roots() const { return roots_; }

  private:
    void Add(const ExpandedObject& o, const DuplicateId& onDuplicateId);
    void Match(const ExpandedObject& o, size_t len, const std::string& full,
               const ExpandedObject*& found, size_t& count) const;

    // A level's objects sit by the hundred under a few parents: their children are found by
    // name there, the index made the first time a reference passes.
    static constexpr size_t kIndexedChildren = 16;
    using ByName = std::unordered_multimap<std::string_view, const ExpandedObject*>;
    mutable std::unordered_map<const ExpandedObject*, ByName> childrenByName_;

    std::vector<const ExpandedObject*> roots_;
    bool sceneRoots_ = false;
    // Paths are found by walking the tree along the path rather than kept: a level holds
    // thousands of objects and few references.
    std::map<std::string, const ExpandedObject*> byId_;
};

}  // namespace cf
