/*
 * Builds the final object trees by copying expanded templates and laying each node's own values
 * over them. File expands a template once and keeps the result; Expand starts an object from its
 * base, obtained through Base and so possibly from a nested File call, and Apply merges in the
 * node's settings, components and children, calling Expand for new ones. The stack of running
 * files exposes cycles, and Grow charges objects to the current file and to the total before they
 * are made. The complete flag is only ever cleared on the way, so callers must start it as true.
 */
#include "content/TemplateExpander.h"

#include <fmt/format.h>

#include <algorithm>

namespace cf {

namespace {

// An empty side stands for the root and adds no slash.
std::string JoinPath(const std::string& a, const std::string& b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + "/" + b;
}

size_t TreeSize(const ExpandedObject& x) {
    size_t n = 1;
    for (const auto& c : x.children)
        n += TreeSize(c);
    return n;
}

// A template's scopes are relative to its own root; placed at path, they move below it.
void MoveScopes(ExpandedObject& x, const std::string& path) {
    // A component with scope "arm" in a template placed at "bot" gets "bot/arm", and one with an
    // empty scope gets "bot".
    for (auto& c : x.components)
        c.scope = JoinPath(path, c.scope);
    for (auto& child : x.children)
        MoveScopes(child, path);
}

}  // namespace

const TemplateExpander::Result& TemplateExpander::File(const std::string& path) {
    if (auto it = done_.find(path); it != done_.end())
        return it->second;
    // The path must be on the stack before Expand runs, as Base looks there to detect a file that
    // reaches itself.
    running_.push_back(path);
    Result r;
    // A nested file counts into its own Result, so the outer file's counter is set aside and put
    // back afterwards.
    size_t* outer = objects_;
    objects_ = &r.objects;
    r.root = Expand(files_.at(path), "", true, "", r.complete);
    objects_ = outer;
    running_.pop_back();
    // References into a std::map survive later insertions, so results handed out earlier stay
    // valid while further files are expanded.
    return done_[path] = std::move(r);
}

ExpandedObject TemplateExpander::SceneRoot(const ObjectNode& n, bool& complete) {
    // The counter is not reset between roots: all roots of the scene share one cap.
    objects_ = &sceneObjects_;
    ExpandedObject x = Expand(n, "", false, "", complete);
    objects_ = nullptr;
    return x;
}

// Both caps are tested before either counter changes, so a refusal leaves the counts as they were.
// At 19990 objects, placing a template of 20 is refused and the count stays 19990.
bool TemplateExpander::Grow(size_t more, const SourceLoc& at, bool& complete) {
    if (*objects_ + more > kMaxObjects) {
        complete = false;
        if (overReported_.insert(at.file()).second)
            errors_.Add({at.file(), ""}, fmt::format("one spawn of this file makes more than {} "
                                                     "objects; no level with more can be played",
                                                     kMaxObjects));
        return false;
    }
    if (totalObjects_ + more > kMaxTotalObjects) {
        complete = false;
        if (overReported_.insert(at.file()).second)
            errors_.Add({at.file(), ""},
                        fmt::format("with this file the assets make more than {} objects in all; "
                                    "the game holds no more",
                                    kMaxTotalObjects));
        return false;
    }
    *objects_ += more;
    totalObjects_ += more;
    return true;
}

const TemplateExpander::Result* TemplateExpander::Base(const ObjectNode& n) {
    if (unloadable_.count(n.base))
        return nullptr;
    if (n.base == "scene.json") {
        errors_.Add(n.baseLoc,
                    "the scene file cannot be placed; place a file of templates/ or "
                    "levels/");
        return nullptr;
    }
    if (!files_.count(n.base)) {
        std::string msg = "no template file \"" + n.base + "\"";
        if (n.base.rfind("templates/", 0) != 0 && n.base.rfind("levels/", 0) != 0)
            msg += " (paths are relative to the assets folder, e.g. \"templates/bot.json\")";
        errors_.Add(n.baseLoc, msg);
        return nullptr;
    }
    // With a, b and a again, running_ holds a and b and the message reads "a -> b -> a". Files
    // that merely led to the cycle are left out, as the chain starts at the repeated one. Without
    // this test File would recurse without end, since an unfinished file is not yet in done_.
    if (auto from = std::find(running_.begin(), running_.end(), n.base); from != running_.end()) {
        std::string chain;
        for (auto it = from; it != running_.end(); ++it)
            chain += *it + " -> ";
        errors_.Add(n.baseLoc, "cycle of instances and inherits: " + chain + n.base);
        return nullptr;
    }
    return &File(n.base);
}

ExpandedObject TemplateExpander::Expand(const ObjectNode& n, const std::string& parentPath,
                                        bool fileRoot, const std::string& scope, bool& complete) {
    ExpandedObject x;
    std::string innerScope = scope;
    std::string path;
    if (!n.base.empty()) {
        // The whole template is charged before it is copied, so a refused placement costs no
        // memory for its tree.
        const Result* base = Base(n);
        if (base && !Grow(base->objects, n.loc, complete))
            return x;
        // Copied, not moved, because the stored result serves every other placement of the
        // template.
        if (base)
            x = base->root;
        // Without a base the object is still built from its own keys, so mistakes further down are
        // reported too.
        if (!base || !base->complete)
            complete = false;
        // The name has to be settled before the path is formed, as scopes are moved below that
        // path; Apply sets it again to the same value.
        if (n.name)
            x.name = *n.name;
        path = fileRoot ? "" : JoinPath(parentPath, x.name);
        MoveScopes(x, path);
        // Whatever this object adds or overrides belongs to the placed template.
        innerScope = path;
    } else {
        if (!Grow(1, n.loc, complete))
            return x;
        path = fileRoot ? "" : JoinPath(parentPath, n.name.value_or(""));
    }
    Apply(n, x, path, innerScope, complete);
    return x;
}

void TemplateExpander::Apply(const ObjectNode& n, ExpandedObject& x, const std::string& path,
                             const std::string& scope, bool& complete) {
    if (n.name)
        x.name = *n.name;
    if (n.tag)
        x.tag = *n.tag;
    if (n.id) {
        x.id = *n.id;
        x.idLoc = n.idLoc;
    }
    if (n.layer)
        x.layer = *n.layer;
    if (n.active)
        x.active = *n.active;
    if (n.position)
        x.position = *n.position;
    if (n.rotation)
        x.rotation = *n.rotation;
    if (n.scale)
        x.scale = *n.scale;

    // The k-th entry of a type overrides the template's k-th component of that type.
    const size_t baseComponents = x.components.size();
    std::map<const ComponentType*, size_t> entriesOfType;
    for (const auto& c : n.components) {
        // If the template has types A, B, A and the node lists A three times, the first two
        // entries override components 0 and 2 and the third is appended. The search stops at
        // baseComponents, so an appended component is never taken for one of the template's.
        const size_t k = entriesOfType[c.type]++;
        ComponentData* match = nullptr;
        for (size_t i = 0, seen = 0; i < baseComponents && !match; ++i)
            if (x.components[i].type == c.type && seen++ == k)
                match = &x.components[i];
        if (match) {
            for (const auto& f : c.fields)
                match->Set(f);
        } else {
            ComponentData added = c;
            added.scope = scope;
            x.components.push_back(std::move(added));
        }
    }

    // Only children that came from the template can be matched; those appended below lie past this
    // bound.
    const size_t baseChildren = x.children.size();
    auto findBaseChild = [&](const std::string& name) -> ExpandedObject* {
        for (size_t i = 0; i < baseChildren; ++i)
            if (x.children[i].name == name)
                return &x.children[i];
        return nullptr;
    };
    for (const auto& child : n.children) {
        if (!child.base.empty()) {
            // A child that places a template of its own is a new placement: it replaces the
            // child of that name rather than merging into it.
            ExpandedObject placed = Expand(child, path, false, scope, complete);
            if (ExpandedObject* existing = findBaseChild(placed.name)) {
                // The old subtree is measured before it is overwritten and its objects are given
                // back to both counters. Until then old and new are both counted.
                const size_t replaced = TreeSize(*existing);
                *objects_ -= replaced;
                totalObjects_ -= replaced;
                *existing = std::move(placed);
            } else
                x.children.push_back(std::move(placed));
        } else if (ExpandedObject* existing = findBaseChild(child.name.value_or(""))) {
            // Merging into an existing child makes no new object for it, so nothing is charged
            // here; objects added below it are charged by Expand.
            Apply(child, *existing, JoinPath(path, existing->name), scope, complete);
        } else {
            x.children.push_back(Expand(child, path, false, scope, complete));
        }
    }
}

}  // namespace cf
