/*
 * Turns objects into text paths and back. Of climbs from an object through its parents, asking for
 * one segment per level, while Find splits a path at its slashes and descends from the roots,
 * matching one segment per level. Both leave out children whose destruction was requested, so
 * their counts of equal names agree. A Batch fills a per-thread table of root segments that Of
 * consults and Find does not.
 */
#include "platform/ScenePath.h"

#include <map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace cf {

namespace {

// The batch in force: each root's segment.
thread_local const Scene* g_batchScene = nullptr;
// Null when no batch lives on this thread; the Batch that allocated the table deletes it.
thread_local std::map<const GameObject*, std::string>* g_rootSegments = nullptr;

std::vector<GameObject*> Siblings(const GameObject& o) {
    std::vector<GameObject*> out;
    if (const Transform* parent = o.transform().parent()) {
        for (Transform* c : parent->children())
            if (!c->gameObject().destroyRequested())
                out.push_back(&c->gameObject());
        return out;
    }
    return o.scene().Roots();
}

// The segment of o among its siblings.
std::string Segment(const GameObject& o, const std::vector<GameObject*>& siblings) {
    // index stays -1 when o is not in the list, as for a child being destroyed, and then the plain
    // name is returned.
    int index = -1, same = 0;
    for (const GameObject* s : siblings)
        if (s->name == o.name) {
            if (s == &o)
                index = same;
            ++same;
        }
    return same > 1 && index >= 0 ? o.name + "[" + std::to_string(index) + "]" : o.name;
}

std::string SegmentOf(const GameObject& o) {
    // The table holds the roots of one scene only, so children and objects of another scene are
    // counted afresh.
    if (g_rootSegments && &o.scene() == g_batchScene && !o.transform().parent())
        if (auto it = g_rootSegments->find(&o); it != g_rootSegments->end())
            return it->second;
    return Segment(o, Siblings(o));
}

}  // namespace

ScenePath::Batch::Batch(const Scene& scene) {
    if (g_rootSegments)
        return;  // the outer batch stands
    const std::vector<GameObject*> roots = scene.Roots();
    std::map<std::string, int> count, seen;
    for (const GameObject* r : roots)
        ++count[r->name];
    auto* segments = new std::map<const GameObject*, std::string>();
    for (const GameObject* r : roots) {
        // Two roots named Coin get k = 0 and 1, so their segments are Coin[0] and Coin[1].
        const int k = seen[r->name]++;
        (*segments)[r] = count[r->name] > 1 ? r->name + "[" + std::to_string(k) + "]" : r->name;
    }
    g_batchScene = &scene;
    g_rootSegments = segments;
    owner_ = true;
}

ScenePath::Batch::~Batch() {
    if (!owner_)
        return;
    delete g_rootSegments;
    g_rootSegments = nullptr;
    g_batchScene = nullptr;
}

std::string ScenePath::Of(const GameObject& object) {
    std::string path = SegmentOf(object);
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = SegmentOf(t->gameObject()) + "/" + path;
    return path;
}

GameObject* ScenePath::Find(const Scene& scene, const std::string& path) {
    std::vector<GameObject*> level = scene.Roots();
    GameObject* found = nullptr;
    size_t start = 0;
    // With <=, an empty path or a trailing slash still yields one empty segment, which then has to
    // match an object's name.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        int index = 0;
        bool indexed = false;
        if (const size_t open = segment.rfind('[');
            open != std::string::npos && segment.back() == ']' && open + 2 < segment.size()) {
            const std::string digits = segment.substr(open + 1, segment.size() - open - 2);
            // At most six digits are accepted, so stoi cannot overflow; otherwise the brackets
            // stay part of the name.
            if (digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 7) {
                index = std::stoi(digits);
                indexed = true;
                segment.resize(open);
            }
        }
        found = nullptr;
        int seen = 0;
        for (GameObject* o : level)
            if (o->name == segment) {
                if (seen == index)
                    found = o;
                ++seen;
            }
        // A plain name is only right when no sibling shares it.
        if (!found || (!indexed && seen > 1))
            return nullptr;
        if (slash == std::string::npos)
            return found;
        level.clear();
        for (Transform* c : found->transform().children())
            if (!c->gameObject().destroyRequested())
                level.push_back(&c->gameObject());
        start = slash + 1;
    }
    return found;
}

}  // namespace cf
