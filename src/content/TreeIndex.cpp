#include "content/TreeIndex.h"

#include <utility>

namespace cf {

namespace {

// A child named name of an object at path full[0, len) is at "name" when that path is empty,
// else at "path/name"; only one whose path begins full can have full below it. Returns the
// length of the child's path within full, or npos when it is not a beginning of full.
size_t ChildPathEnd(const std::string& name, size_t len, const std::string& full) {
    const size_t start = len == 0 ? 0 : len + 1;
    if (full.size() < start + name.size())
        return std::string::npos;
    if (len != 0 && full[len] != '/')
        return std::string::npos;
    if (full.compare(start, name.size(), name) != 0)
        return std::string::npos;
    return start + name.size();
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

// Below o, whose path is the first len characters of full, the objects whose path is full, in
// the order they are placed (the first is kept in found; past one the order does not matter:
// the reference is ambiguous).
void TreeIndex::Match(const ExpandedObject& o, size_t len, const std::string& full,
                      const ExpandedObject*& found, size_t& count) const {
    if (len == full.size() && count++ == 0)
        found = &o;
    if (o.children.size() < kIndexedChildren) {
        for (const auto& child : o.children)
            if (const size_t end = ChildPathEnd(child.name, len, full); end != std::string::npos)
                Match(child, end, full, found, count);
        return;
    }
    if (len != 0 && (full.size() <= len || full[len] != '/'))
        return;
    auto [it, added] = childrenByName_.try_emplace(&o);
    if (added)
        for (const auto& child : o.children)
            it->second.emplace(child.name, &child);
    // Only a child whose name runs to the end of full or to a '/' can have full at or below it.
    const size_t start = len == 0 ? 0 : len + 1;
    for (size_t end = start; end <= full.size(); ++end) {
        if (end != full.size() && full[end] != '/')
            continue;
        auto [from, to] = it->second.equal_range(std::string_view(full).substr(start, end - start));
        for (; from != to; ++from)
            Match(*from->second, end, full, found, count);
    }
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
        if (!sceneRoots_)
            Match(*r, 0, full, found, n);
        else if (const size_t end = ChildPathEnd(r->name, 0, full); end != std::string::npos)
            Match(*r, end, full, found, n);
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
