#include "platform/ScenePath.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace cf {

namespace {

// The batch in force: the roots of its scene, and the paths named so far.
struct BatchMemo {
    const Scene* scene = nullptr;
    std::vector<GameObject*> roots;
    bool rootsKnown = false;
    std::unordered_map<const GameObject*, std::string> paths;
    // The segments of each large sibling group asked about, all worked out at once.
    std::unordered_map<const GameObject*, std::string> grouped;
    std::unordered_map<const void*, bool> groupsDone;
};

// Past this many siblings a group is counted once for all of them: naming each of a crowd's
// hundreds of members by its own pass over the crowd would cost the square of its size.
constexpr size_t kGroupAtOnce = 16;
thread_local BatchMemo* g_batch = nullptr;

// The segment of o among its siblings: a pass over them, nothing copied.
template <class Siblings, class Get>
std::string Segment(const GameObject& o, const Siblings& siblings, Get get) {
    int index = -1, same = 0;
    for (const auto& entry : siblings) {
        const GameObject& s = get(entry);
        if (s.destroyRequested() || s.name != o.name)
            continue;
        if (&s == &o)
            index = same;
        ++same;
    }
    return same > 1 && index >= 0 ? o.name + "[" + std::to_string(index) + "]" : o.name;
}

// The segments of a whole group, into the batch: one pass to count the names, one to number them.
template <class Siblings, class Get>
void SegmentGroup(const Siblings& siblings, Get get) {
    std::unordered_map<std::string_view, int> count, seen;
    for (const auto& entry : siblings)
        if (const GameObject& s = get(entry); !s.destroyRequested())
            ++count[s.name];
    for (const auto& entry : siblings) {
        const GameObject& s = get(entry);
        if (s.destroyRequested())
            continue;
        const int k = seen[s.name]++;
        g_batch->grouped.emplace(
            &s, count[s.name] > 1 ? s.name + "[" + std::to_string(k) + "]" : s.name);
    }
}

template <class Siblings, class Get>
std::string SegmentIn(const GameObject& o, const void* group, const Siblings& siblings, Get get) {
    if (!g_batch || siblings.size() <= kGroupAtOnce || &o.scene() != g_batch->scene)
        return Segment(o, siblings, get);
    if (auto it = g_batch->grouped.find(&o); it != g_batch->grouped.end())
        return it->second;
    if (g_batch->groupsDone.emplace(group, true).second) {
        SegmentGroup(siblings, get);
        if (auto it = g_batch->grouped.find(&o); it != g_batch->grouped.end())
            return it->second;
    }
    return o.name;  // being destroyed: not among its siblings
}

std::string SegmentOf(const GameObject& o) {
    if (const Transform* parent = o.transform().parent())
        return SegmentIn(o, parent, parent->children(),
                         [](const Transform* t) -> const GameObject& { return t->gameObject(); });
    auto get = [](const GameObject* r) -> const GameObject& { return *r; };
    if (!g_batch || &o.scene() != g_batch->scene)
        return Segment(o, o.scene().Roots(), get);
    if (!g_batch->rootsKnown) {
        g_batch->roots = o.scene().Roots();
        g_batch->rootsKnown = true;
    }
    return SegmentIn(o, &o.scene(), g_batch->roots, get);
}

std::string PathOf(const GameObject& object) {
    const Transform* parent = object.transform().parent();
    return parent ? ScenePath::Of(parent->gameObject()) + "/" + SegmentOf(object)
                  : SegmentOf(object);
}

}  // namespace

ScenePath::Batch::Batch(const Scene& scene) {
    if (g_batch)
        return;  // the outer batch stands
    g_batch = new BatchMemo();
    g_batch->scene = &scene;
    owner_ = true;
}

ScenePath::Batch::~Batch() {
    if (!owner_)
        return;
    delete g_batch;
    g_batch = nullptr;
}

std::string ScenePath::Of(const GameObject& object) {
    if (!g_batch || &object.scene() != g_batch->scene)
        return PathOf(object);
    if (auto it = g_batch->paths.find(&object); it != g_batch->paths.end())
        return it->second;
    std::string path = PathOf(object);
    g_batch->paths.emplace(&object, path);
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
