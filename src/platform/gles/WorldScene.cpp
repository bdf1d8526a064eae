#include "platform/gles/WorldScene.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Math3D.h"
#include "platform/MeshRenderer.h"
#include "platform/ParticleSystem.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/gles/FigurePose.h"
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

// The figure drawn for a body mesh, in the body object's frame (its origin at the hips, one
// unit above the feet). Left is index 0.
constexpr float kHipY = -0.12f, kHipX = 0.16f, kLegLength = 0.88f;
constexpr float kShoulderY = 0.5f, kShoulderX = 0.41f, kArmLength = 0.66f;
constexpr float kHeldX = 0.2f;

Vec3 Shoulder(int side) {
    return Vec3(side == 0 ? -kShoulderX : kShoulderX, kShoulderY, 0);
}

// What a body mesh's name tells about its figure: its kind and its merge level (a trailing
// "_N"), shown by size and by the colour of its belt and pads, so levels tell apart at a glance.
struct FigureLook {
    float size = 1;
    bool shooter = false, thor = false, caesar = false, plain = false;
    Vec4 accent = Vec4(0);  // alpha 0: none
};

FigureLook LookOfBody(const std::string& mesh) {
    FigureLook look;
    int level = 0;
    if (const size_t us = mesh.rfind('_'); us != std::string::npos && us + 1 < mesh.size() &&
                                           std::isdigit(static_cast<unsigned char>(mesh[us + 1])))
        level = std::atoi(mesh.c_str() + us + 1);
    static const std::array<Vec4, 5> accents{
        Vec4(0.95f, 0.95f, 0.95f, 1), Vec4(0.3f, 0.9f, 0.35f, 1), Vec4(0.2f, 0.85f, 0.95f, 1),
        Vec4(0.75f, 0.35f, 1.0f, 1), Vec4(1.0f, 0.8f, 0.15f, 1)};
    look.accent = accents[static_cast<size_t>(std::clamp(level, 0, 4))];
    look.size = 1 + 0.05f * static_cast<float>(std::clamp(level, 0, 4));
    look.shooter = mesh.rfind("shooter", 0) == 0;
    look.thor = mesh.rfind("thor", 0) == 0;
    look.caesar = mesh.rfind("caesar", 0) == 0;
    look.plain = mesh.rfind("spectator", 0) == 0;
    if (look.thor) {
        look.size = 1.2f;
        look.accent = accents[4];
    }
    if (look.caesar || look.plain)
        look.accent = Vec4(0);
    return look;
}

struct Pending {
    MeshId mesh;
    int order;  // sprites: sorting order; particles come last
    DrawInstance instance;
};

struct ParticleLook {
    const char* name;  // part of the effect object's name
    int count;
    Vec4 color;
};

// Bursts by the kind of effect, told by its object's name.
constexpr std::array<ParticleLook, 8> kLooks{{
    {"Punch", 14, Vec4(1.0f, 0.9f, 0.4f, 1)},
    {"Money", 12, Vec4(1.0f, 0.82f, 0.2f, 1)},
    {"Coin", 12, Vec4(1.0f, 0.82f, 0.2f, 1)},
    {"Smoke", 10, Vec4(0.62f, 0.62f, 0.65f, 0.75f)},
    {"Lightning", 12, Vec4(0.7f, 0.85f, 1.0f, 1)},
    {"Merge", 16, Vec4(0.65f, 0.45f, 1.0f, 1)},
    {"Muzzle", 8, Vec4(1.0f, 0.6f, 0.15f, 1)},
    {"", 10, Vec4(0.9f, 0.9f, 0.9f, 1)},
}};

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

class Collector {
  public:
    Collector(const Camera& camera, float now, WorldFrame& out) : now_(now), out_(out) {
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
    }

    // Where a node stands inside a panel: the panel, its root's frame, and the rectangle the
    // node's parent spans (canvas units; zero at the root).
    struct InPanel {
        WorldPanel* panel = nullptr;
        const Frame* root = nullptr;
        Vec2 size = Vec2(0);
    };

    void Visit(const GameObject& o, const Frame& parent, const FigurePose* pose, bool figureChild,
               bool underCanvas, InPanel in) {
        if (!o.activeInHierarchy() || o.destroyRequested())
            return;
        const Transform& t = o.transform();
        Frame frame = parent.Then(t.localPosition, t.localRotation, t.localScale);
        // Bodies the physics moves are where physics put them, whatever the pose says.
        if (auto* body = o.GetComponent<Rigidbody>(); body && !body->isKinematic) {
            frame = WorldOf(t);
            pose = nullptr;
        }
        // A part a figure holds at its side (a weapon) moves with the arm on that side; its
        // head, on the centre line, does not.
        if (figureChild && pose && std::fabs(t.localPosition.x) >= kHeldX &&
            o.GetComponent<MeshRenderer>()) {
            const int side = t.localPosition.x < 0 ? 0 : 1;
            frame = parent.Then(Shoulder(side), pose->Arm(side))
                        .Then(-Shoulder(side))
                        .Then(t.localPosition, t.localRotation, t.localScale);
        }
        FigurePose own;
        if (auto* animator = o.GetComponent<Animator>();
            animator && animator->isActiveAndEnabled()) {
            own = PoseOf(*animator, now_);
            pose = &own;
            frame = frame.Then(own.offset, own.tilt);
        }
        const bool figure = Visible(frame.s) && Draw(o, frame, pose, parent);

        if (auto* canvas = o.GetComponent<Canvas>(); canvas && canvas->enabled())
            underCanvas = true;
        const auto* rect = o.GetComponent<RectTransform>();
        if (rect && !underCanvas && !in.panel) {
            panels_.push_back(Panel(t));
            in = InPanel{&panels_.back(), &frame, Vec2(0)};
        }
        if (in.panel)
            in.size = Item(o, rect, frame, in);
        for (const Transform* c : t.children())
            Visit(c->gameObject(), frame, pose, figure, underCanvas, in);
    }

    void Finish() {
        // Opaque parts by mesh, in the order met; the rest by sorting order.
        std::stable_sort(opaque_.begin(), opaque_.end(),
                         [](const Pending& a, const Pending& b) { return a.mesh < b.mesh; });
        std::stable_sort(blended_.begin(), blended_.end(),
                         [](const Pending& a, const Pending& b) { return a.order < b.order; });
        Batch(opaque_, out_.opaque);
        Batch(blended_, out_.blended);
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

  private:
    void Add(MeshId mesh, const Frame& f, const Vec4& color, int order, bool sprite) {
        if (!InView(f))
            return;
        Pending p{mesh, order, DrawInstance{f.Model(), color}};
        (sprite || color.w < 1 ? blended_ : opaque_).push_back(p);
    }

    // Whether a unit mesh so placed may show: every unit mesh fits in a sphere of radius 1.12
    // (the capsule's rim) around its centre.
    bool InView(const Frame& f) const {
        const Vec3 s = glm::abs(f.s);
        const float radius = 1.12f * std::max({s.x, s.y, s.z});
        for (const Vec4& p : planes_)
            if (glm::dot(Vec3(p), f.p) + p.w < -radius)
                return false;
        return true;
    }

    void Shape(const MeshShape& shape, const Frame& f, const Vec4& color) {
        Add(shape.mesh, f.Then(shape.offset, Quat(1, 0, 0, 0), shape.scale), color, 0, false);
    }

    // Returns whether a figure was drawn, whose hand-held children then follow its arms. A
    // figure grown by its level grows its frame, so its head and weapon grow with it.
    bool Draw(const GameObject& o, Frame& f, const FigurePose* pose, const Frame& parent) {
        bool figure = false;
        if (auto* r = o.GetComponent<MeshRenderer>(); r && r->enabled()) {
            const Material* m = r->material();
            Shape(ShapeOfMesh(r->mesh, kBox), f, m ? MaterialColor(m->name, m->color) : Vec4(1));
        }
        if (auto* r = o.GetComponent<SkinnedMeshRenderer>(); r && r->enabled()) {
            const Vec4 color = MaterialColor(r->material.name, r->material.color);
            if (r->mesh.empty() || IsUnitMeshName(r->mesh)) {
                Shape(ShapeOfMesh(r->mesh, kCapsule), f, color);
            } else {
                const FigureLook look = LookOfBody(r->mesh);
                // Grown about the feet, one unit below the hips.
                f = f.Then(Vec3(0, -1, 0))
                        .Then(Vec3(0, 1, 0) * look.size, Quat(1, 0, 0, 0), Vec3(look.size));
                Figure(f, pose ? *pose : FigurePose{}, color, look);
                Shadow(f, parent);
                figure = true;
            }
        }
        if (auto* r = o.GetComponent<SpriteRenderer>(); r && r->enabled())
            Add(kQuad, f, Vec4(r->color.r, r->color.g, r->color.b, r->color.a), r->sortingOrder,
                true);
        if (auto* ps = o.GetComponent<ParticleSystem>(); ps && ps->enabled() && ps->isPlaying())
            Particles(o.name, *ps, f);
        return figure;
    }

    // A soft dark disc on the ground under a figure, which stays down when the figure jumps.
    void Shadow(const Frame& f, const Frame& parent) {
        const float ground = std::min(f.p.y, parent.p.y) + 0.02f;
        const float width = 1.1f * std::fabs(f.s.x);
        Add(kDisc, Frame{Vec3(f.p.x, ground, f.p.z), Quat(1, 0, 0, 0), Vec3(width, 1, width)},
            Vec4(0, 0, 0, 0.28f), kShadowOrder, true);
    }

    void Figure(const Frame& f, const FigurePose& pose, const Vec4& color, const FigureLook& look) {
        Add(kBox, f.Then(Vec3(0, 0.2f, 0), Quat(1, 0, 0, 0), Vec3(0.62f, 0.78f, 0.4f)), color, 0,
            false);
        const Vec4 legs(Vec3(color) * 0.65f, color.w);
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? -1.0f : 1.0f;
            Add(kBox,
                f.Then(Vec3(sign * kHipX, kHipY, 0), pose.Leg(side))
                    .Then(Vec3(0, -kLegLength * 0.5f, 0), Quat(1, 0, 0, 0),
                          Vec3(0.22f, kLegLength, 0.26f)),
                legs, 0, false);
            Add(kBox,
                f.Then(Shoulder(side), pose.Arm(side))
                    .Then(Vec3(0, -kArmLength * 0.5f, 0), Quat(1, 0, 0, 0),
                          Vec3(0.17f, kArmLength, 0.17f)),
                color, 0, false);
        }
        // Belt, and pads on a fighter's shoulders or a quiver on a shooter's back, in the
        // level's colour; a dead figure's colour dims them too.
        if (look.accent.w > 0) {
            const float dim = std::max({color.x, color.y, color.z}) < 0.45f ? 0.4f : 1.0f;
            const Vec4 accent(Vec3(look.accent) * dim, color.w);
            Add(kBox, f.Then(Vec3(0, -0.1f, 0), Quat(1, 0, 0, 0), Vec3(0.66f, 0.12f, 0.44f)),
                accent, 0, false);
            if (look.shooter) {
                Add(kBox,
                    f.Then(Vec3(0.12f, 0.3f, -0.27f), glm::angleAxis(0.5f, Vec3(0, 0, 1)),
                           Vec3(0.16f, 0.7f, 0.14f)),
                    accent, 0, false);
            } else {
                for (const float x : {-kShoulderX, kShoulderX})
                    Add(kBox,
                        f.Then(Vec3(x, kShoulderY + 0.05f, 0), Quat(1, 0, 0, 0),
                               Vec3(0.26f, 0.12f, 0.3f)),
                        accent, 0, false);
            }
        }
        if (look.thor || look.caesar)  // a red cape down the back
            Add(kBox, f.Then(Vec3(0, 0.05f, -0.24f), Quat(1, 0, 0, 0), Vec3(0.6f, 0.95f, 0.05f)),
                Vec4(0.8f, 0.12f, 0.12f, color.w), 0, false);
    }

    void Particles(const std::string& name, const ParticleSystem& ps, const Frame& f) {
        const ParticleLook* look = &kLooks.back();
        for (const ParticleLook& l : kLooks)
            if (*l.name && name.find(l.name) != std::string::npos) {
                look = &l;
                break;
            }
        const float u = ps.duration > 0 ? math::Clamp01(ps.time() / ps.duration) : 0;
        const std::string kind = look->name;
        for (int i = 0; i < look->count; ++i) {
            const Vec3 dir = Spread(i, look->count);
            const float j = Jitter(i);
            Vec3 at = f.p;
            float size = 0.22f * (1 - 0.7f * u);
            float alpha = 1 - u;
            if (kind == "Money" || kind == "Coin") {
                const Vec3 v(dir.x * 1.2f, 3.0f + 1.5f * j, dir.z * 1.2f);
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
            } else if (kind == "Muzzle") {
                const Vec3 cone = glm::normalize(Vec3(dir.x * 0.35f, dir.y * 0.35f, 1.0f));
                at += f.r * cone * (1.2f * u * (0.5f + j));
                size = 0.3f * (1 - u);
            } else {
                at += dir * (2.2f * u * (0.6f + 0.4f * j));
            }
            if (size <= 0 || alpha <= 0)
                continue;
            Add(kQuad, Frame{at, cameraRotation_, Vec3(size)},
                Vec4(Vec3(look->color), look->color.w * alpha), kParticleOrder, true);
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
    static Vec2 Item(const GameObject& o, const RectTransform* rect, const Frame& f,
                     const InPanel& in) {
        const Frame& root = *in.root;
        HudItem item;
        item.object = const_cast<GameObject*>(&o);
        const Vec3 local = glm::inverse(root.r) * (f.p - root.p) / root.s;
        item.centre = Vec2(local);
        item.size = rect ? rect->sizeDelta * glm::abs(Vec2(f.s) / Vec2(root.s)) : in.size;
        auto usable = [](auto* c) { return c && c->enabled() ? c : nullptr; };
        item.image = usable(o.GetComponent<Image>());
        item.text = usable(o.GetComponent<Text>());
        const Vec2 span = item.size;
        if (item.text && in.size.x > 0 && in.size.y > 0)
            item.size = glm::min(item.size, in.size);
        if ((item.image || item.text) && item.size.x > 0 && item.size.y > 0)
            in.panel->items.push_back(item);
        return span;
    }

    void Batch(const std::vector<Pending>& list, std::vector<DrawBatch>& batches) {
        for (const Pending& p : list) {
            if (batches.empty() || batches.back().mesh != p.mesh)
                batches.push_back(DrawBatch{p.mesh, static_cast<int>(out_.instances.size()), 0});
            out_.instances.push_back(p.instance);
            ++batches.back().count;
        }
    }

    static constexpr int kParticleOrder = 1 << 30;
    static constexpr int kShadowOrder = -(1 << 30);
    float now_;
    WorldFrame& out_;
    Quat cameraRotation_;
    Vec3 cameraPosition_, right_, up_;
    std::vector<Pending> opaque_, blended_;
    std::vector<WorldPanel> panels_;
    std::array<Vec4, 6> planes_{};
};

}  // namespace

int WorldFrame::drawCalls() const {
    return static_cast<int>(opaque.size() + blended.size()) + (panels.empty() ? 0 : 1);
}

// The camera's pose as rendered: its own pose with the shaker's offsets on top.
static Mat4 ViewMatrix(const Camera& camera) {
    const Transform& t = camera.transform();
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    if (auto* shaker = camera.gameObject().GetComponent<CameraShaker>();
        shaker && shaker->enabled()) {
        const Quat parent = t.parent() ? t.parent()->rotation() : Quat(1, 0, 0, 0);
        position += parent * shaker->positionOffset();
        rotation = parent * math::Euler(t.localEulerAngles() + shaker->rotationOffset());
    }
    // Camera space has +z forward; GL's eye space looks down -z, hence the flip.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(rotation)) *
           glm::translate(Mat4(1), -position);
}

void CollectWorld(const Scene& scene, const Camera& camera, float aspect, float now,
                  WorldFrame& frame) {
    frame = WorldFrame{};
    frame.view = ViewMatrix(camera);
    frame.projection = glm::perspective(camera.fieldOfView * math::kDeg2Rad, aspect,
                                        camera.nearClipPlane, camera.farClipPlane);
    Collector collector(camera, now, frame);
    for (const GameObject* root : scene.Roots())
        collector.Visit(*root, Frame{}, nullptr, false, false, {});
    collector.Finish();
}

}  // namespace cf
