#include "platform/gles/WorldScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/Animator.h"
#include "platform/ArtCatalog.h"
#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/Model.h"
#include "platform/ParticleBursts.h"
#include "platform/ParticleSystem.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/physics/Rigidbody.h"

namespace cf {

namespace {

constexpr float kPi = 3.14159265358979f;

// A pose in the world: position, rotation and per-axis scale, composed as Transform does.
struct Frame {
    Vec3 p = Vec3(0);
    Quat r = Quat(1, 0, 0, 0);
    Vec3 s = Vec3(1);

    Frame Then(const Vec3& position, const Quat& rotation = Quat(1, 0, 0, 0),
               const Vec3& scale = Vec3(1)) const {
        return Frame{p + r * (s * position), r * rotation, s * scale};
    }
    Mat4 Model() const {
        return glm::translate(Mat4(1), p) * glm::mat4_cast(r) * glm::scale(Mat4(1), s);
    }
};

Frame WorldOf(const Transform& t) {
    return Frame{t.position(), t.rotation(), t.lossyScale()};
}

bool Visible(const Vec3& s) {
    return s.x != 0 && s.y != 0 && s.z != 0;
}

// A posed figure, as the parts it carries follow it: its frame and its joints' skinning
// matrices (rigid: a rotation and a translation each).
struct Figure {
    Frame frame;
    const std::vector<Mat4>* bones = nullptr;
    int first = 0;
    int centre = -1;
    int held[2] = {-1, -1};
    // Far enough outside the view that neither it nor anything it carries can show: left
    // unposed, and its carried parts are not drawn.
    bool culled = false;
};

// How far a figure's carried parts may reach beyond the sphere round its own vertices, as a
// share of that sphere's radius and in metres: a held part swings out with the arm.
constexpr float kCarriedReachShare = 3.0f;
constexpr float kCarriedReach = 1.5f;

// Figures that play one clip at one sample time share one pose.
struct PoseKey {
    const Model* model;
    const Model::Clip* clip;
    float at;
    bool operator==(const PoseKey& o) const {
        return model == o.model && clip == o.clip && std::memcmp(&at, &o.at, sizeof at) == 0;
    }
};
// Where each shared pose's matrices start: an open-addressed table kept from frame to frame
// and emptied by moving on a generation, so a frame's poses take no allocation.
class PoseTable {
  public:
    void Clear() {
        ++generation_;
        count_ = 0;
    }

    // The start kept for key; else keeps `start` for it and says the pose is fresh.
    int Find(const PoseKey& key, int start, bool& fresh) {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.generation != generation_) {
                slot = Slot{key, start, generation_};
                ++count_;
                fresh = true;
                return start;
            }
            if (slot.key == key) {
                fresh = false;
                return slot.start;
            }
        }
    }

  private:
    struct Slot {
        PoseKey key{nullptr, nullptr, 0};
        int start = 0;
        std::uint64_t generation = 0;
    };
    static size_t Hash(const PoseKey& k) {
        std::uint32_t bits;
        std::memcpy(&bits, &k.at, sizeof bits);
        const auto a = reinterpret_cast<std::uintptr_t>(k.model);
        const auto b = reinterpret_cast<std::uintptr_t>(k.clip);
        const std::uint64_t h = (a * 31 + b * 17 + bits) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        const std::uint64_t live = generation_;
        count_ = 0;
        for (const Slot& o : old)
            if (o.generation == live) {
                bool fresh = false;
                Find(o.key, o.start, fresh);
            }
    }
    std::vector<Slot> slots_;
    size_t count_ = 0;
    std::uint64_t generation_ = 1;
};

// The joints a skinned model's carried parts follow, found by name once per model.
struct HeldJoints {
    const Model* model;
    int centre;
    int held[2];
};

struct Pending {
    const Model* model;
    int order;  // sprites: sorting order; particles come last
    DrawInstance instance;
    bool castsShadow = true;
};

// What one object gives the world pass, found once each time the object's tree changes: the
// components it draws or places with, and how many entries its subtree takes in the list.
struct Node {
    const GameObject* object = nullptr;
    const MeshRenderer* mesh = nullptr;
    const SkinnedMeshRenderer* skinned = nullptr;
    const SpriteRenderer* sprite = nullptr;
    const ParticleSystem* particles = nullptr;
    const Animator* animator = nullptr;
    const Canvas* canvas = nullptr;
    const RectTransform* rect = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    const Rigidbody* body = nullptr;
    bool bare = false;  // no components: its children follow its frame
    std::uint32_t size = 1;
    std::uint64_t tree = 0;  // the object's tree version when found
};

// What the world pass keeps between frames: the objects that draw something (and the ones
// above them, whose frames they follow) in tree order, the roots one after another, and the
// room the frame's work needs. When the hierarchy changes the list is made again into
// `spare`, and the part of each object whose tree did not change is copied over as it was.
struct Walk {
    const Scene* scene = nullptr;
    std::uint64_t version = 0;
    std::uint64_t art = 0;
    std::vector<Node> nodes, spare;
    PoseTable poses;
    std::vector<Mat4> world;
    std::vector<Pending> opaque, blended, sorted;
    std::vector<std::uint32_t> order;
    std::vector<HeldJoints> held;
};

// A fixed, well spread unit direction per particle (a Fibonacci sphere) and a jitter in 0..1.
Vec3 Spread(int i, int count) {
    const float y = 1 - 2 * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float ring = std::sqrt(std::max(0.0f, 1 - y * y));
    const float a = static_cast<float>(i) * 2.39996323f;
    return Vec3(ring * std::cos(a), y, ring * std::sin(a));
}

float Jitter(int i) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
    h ^= h >> 15;
    return static_cast<float>(h % 1000u) / 1000.0f;
}

const ArtCatalog::Particles kPlainBurst{};

class Collector {
  public:
    Collector(const ArtCatalog& art, const Camera& camera, float now, WorldFrame& out, Walk& walk)
        : art_(art), now_(now), out_(out), walk_(walk), nodes_(walk.nodes) {
        walk.poses.Clear();
        walk.opaque.clear();
        walk.blended.clear();
        // The frustum's six planes (inward normals), from the rows of view-projection.
        const Mat4 m = glm::transpose(out.projection * out.view);
        for (int i = 0; i < 3; ++i) {
            planes_[2 * i] = m[3] + m[i];
            planes_[2 * i + 1] = m[3] - m[i];
        }
        for (Vec4& p : planes_)
            p /= glm::length(Vec3(p));
        const Quat r = camera.transform().rotation();
        cameraRotation_ = r;
        cameraPosition_ = camera.transform().position();
        right_ = r * Vec3(1, 0, 0);
        up_ = r * Vec3(0, 1, 0);
        if (const ArtCatalog::Mesh* q = art.FindMesh("quad"); q && q->loaded)
            quad_ = q->loaded.get();
    }

    // Where a node stands inside a panel: the panel, its root's frame, and the rectangle the
    // node's parent spans (canvas units; zero at the root).
    struct InPanel {
        WorldPanel* panel = nullptr;
        const Frame* root = nullptr;
        Vec2 size = Vec2(0);
    };

    // `figure` is the figure the parent posed, if it did.
    // `hidden`: under a culled figure's carried part, so nothing is drawn.
    void Visit(std::uint32_t i, const Frame& parent, const Animator* animator, const Figure* figure,
               bool underCanvas, InPanel in, bool hidden = false) {
        const Node& n = nodes_[i];
        const GameObject& o = *n.object;
        if (!o.activeInHierarchy() || o.destroyRequested())
            return;
        const Transform& t = o.transform();
        Frame frame = parent.Then(t.localPosition(), t.localRotation(), t.localScale());
        if (n.bare) {
            // Nothing of its own to draw or place: its children follow its frame.
            for (std::uint32_t c = i + 1, end = i + n.size; c < end; c += nodes_[c].size)
                Visit(c, frame, animator, nullptr, underCanvas, in, hidden);
            return;
        }
        const bool ragdoll = n.body && !n.body->isKinematic;
        // Bodies the physics moves are where physics put them, whatever the clip says.
        if (ragdoll) {
            frame = WorldOf(t);
            figure = nullptr;
            hidden = false;
        }
        const MeshRenderer* mesh = n.mesh;
        // A part a figure carries follows one of its joints: one held at its side the arm on
        // that side, any other (a head) the body's centre joint.
        if (figure && figure->culled && mesh) {
            hidden = true;
            frame = figure->frame.Then(t.localPosition(), t.localRotation(), t.localScale());
        } else if (figure && mesh) {
            const float x = t.localPosition().x;
            const int joint = std::fabs(x) >= art_.figure().heldOffset ? figure->held[x < 0 ? 0 : 1]
                                                                       : figure->centre;
            frame = figure->frame;
            if (joint >= 0) {
                const Mat4& m = (*figure->bones)[static_cast<size_t>(figure->first + joint)];
                frame = frame.Then(Vec3(m[3]), glm::quat_cast(glm::mat3(m)));
            }
            frame = frame.Then(t.localPosition(), t.localRotation(), t.localScale());
        }
        if (n.animator && n.animator->isActiveAndEnabled())
            animator = n.animator;
        Figure own;
        const bool posed = !hidden && Visible(frame.s) && Draw(n, frame, animator, ragdoll, own);

        if (n.canvas && n.canvas->enabled())
            underCanvas = true;
        const RectTransform* rect = n.rect;
        if (rect && !underCanvas && !in.panel) {
            panels_.push_back(Panel(t));
            in = InPanel{&panels_.back(), &frame, Vec2(0)};
        }
        if (in.panel)
            in.size = Item(n, rect, frame, in);
        for (std::uint32_t c = i + 1, end = i + n.size; c < end; c += nodes_[c].size)
            Visit(c, posed ? own.frame : frame, animator, posed ? &own : nullptr, underCanvas, in,
                  hidden);
    }

    void Finish() {
        // Opaque parts by model, in the order met; the rest by sorting order. The order is
        // worked out on indices, and each instance moved once.
        Order(walk_.opaque, [](const Pending& a, const Pending& b) {
            return a.model != b.model ? a.model < b.model : a.castsShadow > b.castsShadow;
        });
        Order(walk_.blended, [](const Pending& a, const Pending& b) { return a.order < b.order; });
        Batch(walk_.opaque, out_.opaque);
        Batch(walk_.blended, out_.blended);
        std::stable_sort(
            panels_.begin(), panels_.end(),
            [](const WorldPanel& a, const WorldPanel& b) { return a.distance > b.distance; });
        for (WorldPanel& p : panels_) {
            // Labels over pictures: a bar's number stays readable over its icon.
            std::stable_partition(p.items.begin(), p.items.end(),
                                  [](const HudItem& i) { return !i.text; });
            if (!p.items.empty())
                out_.panels.push_back(std::move(p));
        }
    }

    // Open country to the horizon, a little below every floor, so nothing floats in the sky.
    // The look-alone bursts the engine keeps beside the scene; one not started yet is unseen.
    void Bursts(const ParticleBursts& bursts) {
        for (const ParticleBursts::Burst& b : bursts.live()) {
            const double age = now_ - b.start;
            if (age < 0 || age >= b.duration || b.duration <= 0)
                continue;
            Frame f;
            f.p = b.position;
            // Each burst its own scatter, from where it is, so two never look the same.
            const int salt = static_cast<int>(std::fabs(b.position.x * 7 + b.position.z * 13));
            Particles(b.kind, static_cast<float>(age / b.duration), f, salt);
        }
    }

    void Ground(float farPlane) {
        const ArtCatalog::Mesh* plane = art_.FindMesh("plane");
        if (!plane || !plane->loaded)
            return;
        const Frame f{Vec3(cameraPosition_.x, -0.6f, cameraPosition_.z), Quat(1, 0, 0, 0),
                      Vec3(4 * farPlane, 1, 4 * farPlane)};
        const Vec4 land(art_.light().land, 1);
        walk_.opaque.push_back(
            Pending{plane->loaded.get(), 0, DrawInstance{f.Model(), land, land}, false});
    }

  private:
    Vec4 MaterialColor(ResolvedName<const Vec3*>& known, std::uint64_t names, const Material& m) {
        const Vec3* base =
            known.Get(art_.serial(), names, [&] { return art_.FindMaterial(m.name); });
        const Vec3 b = base ? *base : Vec3(1);
        return Vec4(b.x * m.color.r, b.y * m.color.g, b.z * m.color.b, m.color.a);
    }

    const ArtCatalog::Mesh* MeshOf(ResolvedName<const ArtCatalog::Mesh*>& known,
                                   std::uint64_t names, const std::string& mesh,
                                   const char* fallback) {
        return known.Get(art_.serial(), names, [&] {
            return art_.FindMesh(mesh.empty() ? std::string(fallback) : mesh);
        });
    }

    const Model* ModelOf(ResolvedName<const ArtCatalog::Mesh*>& known, std::uint64_t names,
                         const std::string& mesh) {
        const ArtCatalog::Mesh* m = MeshOf(known, names, mesh, "box");
        return m && m->loaded ? m->loaded.get() : nullptr;
    }

    // Whether a model so placed may show, with `reach` more round its sphere.
    bool InView(const Model& model, const Frame& f, float share, float reach) const {
        const Vec3 s = glm::abs(f.s);
        const float radius = (model.radius * share + reach) * std::max({s.x, s.y, s.z}) + 1e-3f;
        const Vec3 centre = f.p + f.r * (f.s * model.centre);
        for (const Vec4& p : planes_)
            if (glm::dot(Vec3(p), centre) + p.w < -radius)
                return false;
        return true;
    }

    const HeldJoints& HeldOf(const Model& model) {
        for (const HeldJoints& h : walk_.held)
            if (h.model == &model)
                return h;
        const auto& figure = art_.figure();
        walk_.held.push_back(HeldJoints{
            &model,
            model.FindJoint(figure.centreJoint),
            {model.FindJoint(figure.heldJoints[0]), model.FindJoint(figure.heldJoints[1])}});
        return walk_.held.back();
    }

    // The skinning matrices of a figure's pose, made once for every figure that shares it;
    // returns where they start in the frame's bones.
    int Posed(const Model& model, const Model::Clip* clip, float seconds, bool loop) {
        const bool plays = clip && clip->duration > 0;
        const PoseKey key{&model, plays ? clip : nullptr,
                          plays ? Model::SampleTime(clip, seconds, loop) : 0.0f};
        bool fresh = false;
        const int start = walk_.poses.Find(key, static_cast<int>(out_.bones.size()), fresh);
        if (!fresh)
            return start;
        std::vector<Mat4>& world = walk_.world;
        model.Pose(clip, seconds, loop, world);
        for (size_t j = 0; j < world.size(); ++j)
            out_.bones.push_back(world[j] * model.joints[j].inverseBind);
        return start;
    }

    void Add(const Model* model, const Frame& f, const Vec4& color, const Vec4& color2, int order,
             bool sprite, int firstBone = -1) {
        if (!model || !InView(*model, f))
            return;
        DrawInstance d{f.Model(), color, color2};
        d.firstBone = static_cast<float>(firstBone);
        (sprite || color.w < 1 ? walk_.blended : walk_.opaque).push_back(Pending{model, order, d});
    }

    // Whether a model so placed may show: the sphere round its vertices meets the frustum.
    bool InView(const Model& model, const Frame& f) const {
        const Vec3 s = glm::abs(f.s);
        const float radius = model.radius * std::max({s.x, s.y, s.z}) + 1e-3f;
        const Vec3 centre = f.p + f.r * (f.s * model.centre);
        for (const Vec4& p : planes_)
            if (glm::dot(Vec3(p), centre) + p.w < -radius)
                return false;
        return true;
    }

    // The clip a figure plays now: its animator's state's (else its last trigger's, when the
    // state has no clip), under the name the figure's own model gives it.
    const Model::Clip* ClipOf(SkinnedMeshRenderer::Clip& c, const ArtCatalog::Mesh& mesh,
                              const Animator& a, bool& loop, float& seconds) {
        seconds = now_ - a.stateStartTime();
        // Looked up by name only when the figure's state, trigger or model changed.
        if (c.catalogue != art_.serial() || c.mesh != &mesh || c.shown != a.shown()) {
            const std::string& state = !art_.HasClip(a.state()) && art_.HasClip(a.lastTrigger())
                                           ? a.lastTrigger()
                                           : a.state();
            c.loop = art_.ClipLoops(state);
            const auto renamed = mesh.clips.find(state);
            c.clip = mesh.loaded->FindClip(renamed == mesh.clips.end() ? state : renamed->second);
            c.catalogue = art_.serial();
            c.mesh = &mesh;
            c.shown = a.shown();
        }
        loop = c.loop;
        return c.clip;
    }

    // Returns whether a figure was posed, whose parts then follow its joints.
    bool Draw(const Node& n, Frame& f, const Animator* animator, bool ragdoll, Figure& fig) {
        bool posed = false;
        if (const MeshRenderer* r = n.mesh; r && r->enabled()) {
            const std::vector<Material>& materials = r->materials();
            const Vec4 c0 = materials.empty()
                                ? Vec4(1)
                                : MaterialColor(r->drawnColors[0], r->names(), materials.front());
            const Vec4 c1 = materials.size() > 1
                                ? MaterialColor(r->drawnColors[1], r->names(), materials[1])
                                : c0;
            Add(ModelOf(r->drawnMesh, r->names(), r->mesh()), f, c0, c1, 0, false);
        }
        if (const SkinnedMeshRenderer* r = n.skinned; r && r->enabled()) {
            const Vec4 color = MaterialColor(r->drawnColor, r->names(), r->material());
            const ArtCatalog::Mesh* mesh = MeshOf(r->drawnMesh, r->names(), r->mesh(), "capsule");
            if (mesh && mesh->loaded && mesh->loaded->skinned()) {
                const Model& model = *mesh->loaded;
                // Grown about the feet, one unit below the hips.
                f = f.Then(Vec3(0, -1, 0))
                        .Then(Vec3(0, 1, 0) * mesh->scale, Quat(1, 0, 0, 0), Vec3(mesh->scale));
                fig.frame = f;
                posed = true;
                if (!InView(model, f, kCarriedReachShare, kCarriedReach)) {
                    fig.culled = true;
                } else {
                    // A ragdoll's body is its hips' physics body: it rests limp in its rest
                    // pose.
                    const Model::Clip* clip = nullptr;
                    bool loop = true;
                    float seconds = 0;
                    if (animator && !ragdoll)
                        clip = ClipOf(r->drawnClip, *mesh, *animator, loop, seconds);
                    fig.first = Posed(model, clip, seconds, loop);
                    fig.bones = &out_.bones;
                    const HeldJoints& held = HeldOf(model);
                    fig.centre = held.centre;
                    fig.held[0] = held.held[0];
                    fig.held[1] = held.held[1];
                    Add(&model, f, color, color, 0, false, fig.first);
                }
            } else if (mesh && mesh->loaded) {
                Add(mesh->loaded.get(), f, color, color, 0, false);
            }
        }
        if (const SpriteRenderer* r = n.sprite; r && r->enabled()) {
            const Vec4 c(r->color.r, r->color.g, r->color.b, r->color.a);
            Add(quad_, f, c, c, r->sortingOrder, true);
        }
        if (const ParticleSystem* ps = n.particles; ps && ps->enabled() && ps->isPlaying())
            Particles(n.object->name, *ps, f);
        return posed;
    }

    void Particles(const std::string& name, const ParticleSystem& ps, const Frame& f) {
        Particles(name, ps.duration > 0 ? math::Clamp01(ps.time() / ps.duration) : 0, f, 0);
    }

    // The look comes from the art catalogue; the motion goes with the kind it names.
    void Particles(const std::string& name, float u, const Frame& f, int salt) {
        const ArtCatalog::Particles* look = &kPlainBurst;
        for (const ArtCatalog::Particles& l : art_.particles())
            if (name.find(l.match) != std::string::npos) {
                look = &l;
                break;
            }
        const std::string& kind = look->match;
        for (int i = 0; i < look->count; ++i) {
            const Vec3 dir = Spread(i, look->count);
            const float j = Jitter(i + salt);
            Vec3 at = f.p + Vec3(0, look->lift, 0);
            float size = 0.22f * (1 - 0.7f * u);
            float alpha = 1 - u;
            if (kind == "Money" || kind == "Coin") {
                const Vec3 v(dir.x * 3.2f, 3.0f + 1.5f * j, dir.z * 3.2f);
                const float s = u * 0.9f;
                at += v * s + Vec3(0, -4.5f * s * s, 0);
                size = 0.25f;
            } else if (kind == "Smoke") {
                at += Vec3(dir.x * 0.6f, 0.2f + 1.2f * u * (0.6f + j), dir.z * 0.6f) * (0.3f + u);
                size = 0.35f + 0.7f * u;
            } else if (kind == "Lightning") {
                at += Vec3((j - 0.5f) * 0.3f, 4.0f * (static_cast<float>(i) / look->count), 0);
                alpha = (std::fmod(u * 12 + j, 1.0f) < 0.6f ? 1.0f : 0.3f) * (1 - u);
                size = 0.25f;
            } else if (kind == "Merge") {
                const float a = 2 * kPi * static_cast<float>(i) / look->count;
                at += Vec3(std::cos(a), 0.8f * u + 0.5f, std::sin(a)) * Vec3(1.5f * u, 1, 1.5f * u);
                size = 0.25f;
            } else if (kind == "Spark") {
                // Fast streaks out of the point of the hit, slowing as they fade.
                const float d = 1 - (1 - u) * (1 - u);
                at += dir * (1.4f * d * (0.5f + j));
                size = 0.22f * (1 - 0.7f * u);
            } else if (kind.rfind("Firework", 0) == 0) {
                // A shell bursting into a sphere of stars that droop and fade.
                const float d = 1 - (1 - u) * (1 - u) * (1 - u);
                at += dir * (4.5f * d * (0.85f + 0.15f * j)) + Vec3(0, -2.0f * u * u, 0);
                size = 0.6f * std::min(1.0f, u * 6) * (1 - 0.5f * u);
                alpha = u < 0.7f ? 1.0f : (1 - u) / 0.3f;
            } else if (kind == "Muzzle") {
                const Vec3 cone = glm::normalize(Vec3(dir.x * 0.35f, dir.y * 0.35f, 1.0f));
                at += f.r * cone * (1.2f * u * (0.5f + j));
                size = 0.3f * (1 - u);
            } else {
                at += dir * (2.2f * u * (0.6f + 0.4f * j));
            }
            size *= look->size;
            if (size <= 0 || alpha <= 0)
                continue;
            const Vec4 c(Vec3(look->color), look->color.w * alpha);
            Add(quad_, Frame{at, cameraRotation_, Vec3(size)}, c, c, kParticleOrder, true);
        }
    }

    WorldPanel Panel(const Transform& root) const {
        WorldPanel panel;
        // Placed where the object stands, unposed, and turned to face the camera.
        const Vec3 s = root.lossyScale();
        panel.origin = root.position();
        panel.x = right_ * std::fabs(s.x);
        panel.y = up_ * std::fabs(s.y);
        panel.distance = glm::length(panel.origin - cameraPosition_);
        return panel;
    }

    // Adds the node's image or label to the panel; returns the rectangle its children span.
    // A part without a rectangle of its own fills its parent's, and a label never outgrows
    // the rectangle it sits in.
    static Vec2 Item(const Node& n, const RectTransform* rect, const Frame& f, const InPanel& in) {
        const Frame& root = *in.root;
        HudItem item;
        item.object = const_cast<GameObject*>(n.object);
        const Vec3 local = glm::inverse(root.r) * (f.p - root.p) / root.s;
        item.centre = Vec2(local);
        item.size = rect ? rect->sizeDelta * glm::abs(Vec2(f.s) / Vec2(root.s)) : in.size;
        auto usable = [](auto* c) { return c && c->enabled() ? c : nullptr; };
        item.image = usable(n.image);
        item.text = usable(n.text);
        const Vec2 span = item.size;
        if (item.text && in.size.x > 0 && in.size.y > 0)
            item.size = glm::min(item.size, in.size);
        if ((item.image || item.text) && item.size.x > 0 && item.size.y > 0)
            in.panel->items.push_back(item);
        return span;
    }

    template <class Less>
    void Order(std::vector<Pending>& list, Less less) {
        walk_.order.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            walk_.order[i] = static_cast<std::uint32_t>(i);
        std::stable_sort(walk_.order.begin(), walk_.order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return less(list[a], list[b]); });
        walk_.sorted.clear();
        walk_.sorted.reserve(list.size());
        for (const std::uint32_t i : walk_.order)
            walk_.sorted.push_back(list[i]);
        list.swap(walk_.sorted);
    }

    void Batch(const std::vector<Pending>& list, std::vector<DrawBatch>& batches) {
        for (const Pending& p : list) {
            if (batches.empty() || batches.back().model != p.model ||
                batches.back().castsShadow != p.castsShadow)
                batches.push_back(
                    DrawBatch{p.model, static_cast<int>(out_.instances.size()), 0, p.castsShadow});
            out_.instances.push_back(p.instance);
            ++batches.back().count;
        }
    }

    static constexpr int kParticleOrder = 1 << 30;
    const ArtCatalog& art_;
    float now_;
    WorldFrame& out_;
    const Model* quad_ = nullptr;
    Quat cameraRotation_;
    Vec3 cameraPosition_, right_, up_;
    Walk& walk_;
    std::vector<Node>& nodes_;
    std::vector<WorldPanel> panels_;
    std::array<Vec4, 6> planes_{};
};

// How far ahead among an object's old children the next child is looked for: a child or two
// taken out (a coin taken) leaves the rest found where they were.
constexpr std::uint32_t kLookAhead = 8;

// The entries an object had in the last list, if any: `old[at, at + size)`.
struct Before {
    const std::vector<Node>* old = nullptr;
    std::uint32_t at = 0, size = 0;
};

bool Child(std::vector<Node>& nodes, const GameObject& c, const std::vector<Node>* old,
           std::uint32_t& cursor, std::uint32_t end);

// Adds o, and what under it draws, to the list in tree order; returns whether anything does
// (else it is left out). Inactive objects stay: they may come back without a change of the
// hierarchy, so whether they are drawn is asked each frame. `before` is what o had in the
// last list: a child whose tree has not changed since is copied from there as it was.
bool Gather(std::vector<Node>& nodes, const GameObject& o, Before before) {
    const Transform& t = o.transform();
    // A bare leaf (a marker a script aims from) has nothing to draw or to pass on.
    if (o.destroyRequested() || (o.components().empty() && t.children().empty()))
        return false;
    const size_t at = nodes.size();
    {
        Node& n = nodes.emplace_back();
        n.object = &o;
        n.tree = o.treeVersion();
        n.bare = o.components().empty();
        // One look at each component, the first of each kind kept, as GetComponent finds it:
        // none of these kinds has a subclass, so its exact type is the kind. Asking the object
        // kind by kind cost most of a frame that finds every drawn object anew.
        for (const auto& c : o.components()) {
            if (c->destroyRequested())
                continue;
            Component* p = c.get();
            const std::type_info& type = typeid(*p);
            auto take = [&](auto*& slot) {
                using T = std::remove_const_t<
                    std::remove_pointer_t<std::remove_reference_t<decltype(slot)>>>;
                if (!slot && type == typeid(T))
                    slot = static_cast<T*>(p);
            };
            take(n.mesh);
            take(n.skinned);
            take(n.sprite);
            take(n.particles);
            take(n.animator);
            take(n.canvas);
            take(n.rect);
            take(n.image);
            take(n.text);
            take(n.body);
        }
    }
    const Node& n = nodes.back();
    bool draws = n.mesh || n.skinned || n.sprite || n.particles || n.rect || n.image || n.text;
    // The old children, in order; only their object's address and tree version are compared,
    // so an entry whose object has gone is never read through.
    std::uint32_t cursor = before.at + 1;
    const std::uint32_t end = before.at + before.size;
    for (const Transform* c : t.children())
        draws = Child(nodes, c->gameObject(), before.old, cursor, end) || draws;
    if (!draws) {
        nodes.resize(at);
        return false;
    }
    nodes[at].size = static_cast<std::uint32_t>(nodes.size() - at);
    return true;
}

// Adds child c of an object whose old children lie in old[cursor, end), moving the cursor past
// what c had there.
bool Child(std::vector<Node>& nodes, const GameObject& c, const std::vector<Node>* old,
           std::uint32_t& cursor, std::uint32_t end) {
    Before before;
    if (old) {
        std::uint32_t k = cursor;
        for (std::uint32_t seen = 0; k < end && seen < kLookAhead; k += (*old)[k].size, ++seen)
            if ((*old)[k].object == &c)
                break;
        if (k < end && (*old)[k].object == &c) {
            const Node& was = (*old)[k];
            cursor = k + was.size;
            if (was.tree == c.treeVersion() && !c.destroyRequested()) {
                nodes.insert(nodes.end(), old->begin() + k, old->begin() + cursor);
                return true;
            }
            before = Before{old, k, was.size};
        }
    }
    return Gather(nodes, c, before);
}

// Makes the list again; a full walk when `reuse` is false.
void Rebuild(Walk& walk, const Scene& scene, const ArtCatalog& art, bool reuse) {
    walk.spare.clear();
    const std::vector<Node>* old = reuse ? &walk.nodes : nullptr;
    std::uint32_t cursor = 0;
    const auto end = static_cast<std::uint32_t>(walk.nodes.size());
    for (const GameObject* root : scene.Roots())
        Child(walk.spare, *root, old, cursor, end);
    walk.nodes.swap(walk.spare);
    if (!reuse)
        walk.held.clear();
    walk.scene = &scene;
    walk.version = scene.hierarchyVersion();
    walk.art = art.serial();
}

}  // namespace

int WorldFrame::drawCalls() const {
    int calls = 1 + static_cast<int>(opaque.size() + blended.size()) + (panels.empty() ? 0 : 1);
    for (const DrawBatch& b : opaque)
        calls += b.castsShadow ? 1 : 0;
    return calls;
}

// The camera's pose as rendered: its own pose with the shaker's offsets on top.
static Mat4 ViewMatrix(const Camera& camera, Vec3& eye) {
    const Transform& t = camera.transform();
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    if (auto* shaker = camera.gameObject().GetComponent<CameraShaker>();
        shaker && shaker->enabled()) {
        const Quat parent = t.parent() ? t.parent()->rotation() : Quat(1, 0, 0, 0);
        position += parent * shaker->positionOffset();
        rotation = parent * math::Euler(t.localEulerAngles() + shaker->rotationOffset());
    }
    eye = position;
    // Camera space has +z forward; GL's eye space looks down -z, hence the flip.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(rotation)) *
           glm::translate(Mat4(1), -position);
}

void CollectWorld(const Scene& scene, const ArtCatalog& art, const Camera& camera, float aspect,
                  float now, WorldFrame& frame) {
    // Emptied, not made anew: the lists keep their room from frame to frame.
    frame.instances.clear();
    frame.opaque.clear();
    frame.blended.clear();
    frame.panels.clear();
    frame.bones.clear();
    frame.view = ViewMatrix(camera, frame.eye);
    frame.projection = glm::perspective(camera.fieldOfView * math::kDeg2Rad, aspect,
                                        camera.nearClipPlane, camera.farClipPlane);
    // Kept from frame to frame; a scene's version never repeats, so a list made for one scene
    // is never taken for another's.
    thread_local Walk walk;
    if (walk.scene != &scene || walk.art != art.serial())
        Rebuild(walk, scene, art, false);
    else if (walk.version != scene.hierarchyVersion())
        Rebuild(walk, scene, art, true);
    Collector collector(art, camera, now, frame, walk);
    for (std::uint32_t root = 0; root < walk.nodes.size(); root += walk.nodes[root].size)
        collector.Visit(root, Frame{}, nullptr, nullptr, false, {});
    collector.Bursts(scene.engine().bursts);
    collector.Ground(camera.farClipPlane);
    collector.Finish();
}

}  // namespace cf
