#include "content/TreeIndex.h"

#include <utility>

namespace cf {

namespace {

// Below o, whose path is the first len characters of full, the objects whose path is full, in
// the order they are placed (the first is kept in found).
void Match(const ExpandedObject& o, size_t len, const std::string& full,
           const ExpandedObject*& found, size_t& count);

// A child named name of an object at path full[0, len) is at "name" when that path is empty,
// else at "path/name"; only one whose path begins full can have full below it.
void MatchChild(const ExpandedObject& child, size_t len, const std::string& full,
                const ExpandedObject*& found, size_t& count) {
    const std::string& name = child.name;
    const size_t start = len == 0 ? 0 : len + 1;
    if (full.size() < start + name.size())
        return;
    if (len != 0 && full[len] != '/')
        return;
    if (full.compare(start, name.size(), name) != 0)
        return;
    Match(child, start + name.size(), full, found, count);
}

void Match(const ExpandedObject& o, size_t len, const std::string& full,
           const ExpandedObject*& found, size_t& count) {
    if (len == full.size() && count++ == 0)
        found = &o;
    for (const auto& child : o.children)
        MatchChild(child, len, full, found, count);
}

void InPathOrder(const ExpandedObject& o, std::string& path,
                 const std::function<bool(const ExpandedObject&)>& pick,
                 const ExpandedObject*& best, std::string& bestPath) {
    if ((!best || path < bestPath) && pick(o)) {
        best = &o;
        bestPath = path;
    }
    for (const auto& child : o.children) {
        const size_t len = path.size();
        if (len != 0)
            path += '/';
        path += child.name;
        InPathOrder(child, path, pick, best, bestPath);
        path.resize(len);
    }
}

}  // namespace

TreeIndex::TreeIndex(std::vector<const ExpandedObject*> roots, bool sceneRoots,
                     const DuplicateId& onDuplicateId)
    : roots_(std::move(roots)), sceneRoots_(sceneRoots) {
    for (const ExpandedObject* r : roots_)
        Add(*r, onDuplicateId);
}

void TreeIndex::Add(const ExpandedObject& o, const DuplicateId& onDuplicateId) {
    if (!o.id.empty()) {
        auto [it, added] = byId_.emplace(o.id, &o);
        if (!added && onDuplicateId)
            onDuplicateId(o, *it->second);
    }
    for (const auto& child : o.children)
        Add(child, onDuplicateId);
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
    const std::string full = ref == "." ? c.scope : (c.scope.empty() ? ref : c.scope + "/" + ref);
    const ExpandedObject* found = nullptr;
    size_t n = 0;
    for (const ExpandedObject* r : roots_) {
        if (sceneRoots_)
            MatchChild(*r, 0, full, found, n);
        else
            Match(*r, 0, full, found, n);
    }
    if (n == 0)
        return {nullptr, Miss::NoPath};
    if (n > 1)
        return {nullptr, Miss::Ambiguous};
    return {found, Miss::None};
}

const ExpandedObject* TreeIndex::FirstInPathOrder(
    const std::function<bool(const ExpandedObject&)>& pick) const {
    const ExpandedObject* best = nullptr;
    std::string bestPath;
    for (const ExpandedObject* r : roots_) {
        std::string path = sceneRoots_ ? r->name : "";
        InPathOrder(*r, path, pick, best, bestPath);
    }
    return best;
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
