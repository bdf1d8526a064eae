/*
 * Walks the given trees once to record each object under its path and its id, then answers lookups
 * from those two maps. The maps and roots_ hold plain pointers into the trees, so the trees must
 * outlive the index and must not be changed while it is used.
 */
#include "content/TreeIndex.h"

#include <utility>

namespace cf {

TreeIndex::TreeIndex(std::vector<const ExpandedObject*> roots, bool sceneRoots,
                     const DuplicateId& onDuplicateId)
    : roots_(std::move(roots)) {
    for (const ExpandedObject* r : roots_)
        Add(*r, sceneRoots ? r->name : "", onDuplicateId);
}

void TreeIndex::Add(const ExpandedObject& o, const std::string& path,
                    const DuplicateId& onDuplicateId) {
    // The multimap keeps objects that share a path, which is how Resolve can tell an ambiguous
    // path from a missing one.
    byPath_.emplace(path, &o);
    if (!o.id.empty()) {
        auto [it, added] = byId_.emplace(o.id, &o);
        if (!added && onDuplicateId)
            onDuplicateId(o, *it->second);
    }
    for (const auto& child : o.children)
        Add(child, path.empty() ? child.name : path + "/" + child.name, onDuplicateId);
}

TreeIndex::Found TreeIndex::Resolve(const ComponentData& c, const std::string& ref) const {
    if (ref.empty())
        return {nullptr, Miss::Unset};
    if (ref[0] == '#') {
        auto it = byId_.find(ref.substr(1));
        if (it == byId_.end())
            return {nullptr, Miss::NoId};
        return {it->second, Miss::None};
    }
    // With scope "bot", "gun/tip" looks up "bot/gun/tip" and "." looks up "bot"; with an empty
    // scope the reference is already the full path.
    const std::string full = ref == "." ? c.scope : (c.scope.empty() ? ref : c.scope + "/" + ref);
    const auto n = byPath_.count(full);
    if (n == 0)
        return {nullptr, Miss::NoPath};
    if (n > 1)
        return {nullptr, Miss::Ambiguous};
    return {byPath_.find(full)->second, Miss::None};
}

void TreeIndex::VisitAll(const Visitor& visit) const {
    for (const ExpandedObject* r : roots_)
        Visit(*r, visit);
}

void TreeIndex::Visit(const ExpandedObject& o, const Visitor& visit) {
    visit(o);
    for (const auto& child : o.children)
        Visit(child, visit);
}

}  // namespace cf
