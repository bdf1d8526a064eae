/*
 * Keeps a tree of transforms and works out world poses from local ones when they are read. A
 * setter stores a local value and marks the poses below it stale; the next read of a pose under a
 * parent, or of version, runs Validate, which brings the parents up to date first. World setters
 * convert into the parent's space and go through the local setters, so the marking happens in one
 * place.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/GameObject.h"
#include "platform/Math3D.h"
#include "platform/Scene.h"

namespace cf {

// Walks down one direct child per path part, taking the first of that name. Empty parts are
// skipped, so "a//b/" finds the same as "a/b", and an empty path gives this transform.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const Transform* next = nullptr;
            for (const Transform* c : cur->children_) {
                if (c->gameObject().name == part) {
                    next = c;
                    break;
                }
            }
            if (!next)
                return nullptr;
            cur = next;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

// A transform counts as a child of itself, which also lets SetParent refuse to hang one under
// itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other)
            return true;
    return false;
}

void Transform::Detach() {
    if (!parent_)
        return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    if (newParent && newParent->IsChildOf(*this))
        return;  // would make a cycle
    // Read before the detach, because these depend on the old parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    owner_.scene().OnParentChanging(owner_);
    Detach();
    parent_ = newParent;
    // Needed even when the local values are kept, since they now mean another world pose. The
    // setters below cannot be relied on for it: they skip a value that comes out the same.
    MakeStale();
    if (parent_)
        parent_->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // Divides the parent's scale out: a world scale of 6 under a parent scaled 2 becomes a
        // local 3. Where the parent's scale is 0 no local value could restore it, so the world
        // value is stored as it is.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    owner_.OnParentChanged();
}

namespace {
// Bit for bit, so the kept value is exactly the one the computation would give again.
template <class T>
bool Same(const T& a, const T& b) {
    // Word by word: a call to memcmp for twelve bytes cost more than the comparison.
    static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
    // Three words for a Vec3, four for a Quat. Comparing bits makes 0 and -0 different, and a NaN
    // equal to the same NaN.
    constexpr size_t n = sizeof(T) / sizeof(std::uint32_t);
    std::uint32_t x[n], y[n];
    std::memcpy(x, &a, sizeof(T));
    std::memcpy(y, &b, sizeof(T));
    std::uint32_t diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= x[i] ^ y[i];
    return diff == 0;
}
}  // namespace

void Transform::MakeStale() {
    // Everything under a stale pose is stale already.
    if (stale_)
        return;
    stale_ = true;
    for (Transform* c : children_)
        c->MakeStale();
}

void Transform::SetLocalPosition(const Vec3& value) {
    if (Same(value, localPosition_))
        return;
    localPosition_ = value;
    MakeStale();
}

void Transform::SetLocalRotation(const Quat& value) {
    if (Same(value, localRotation_))
        return;
    localRotation_ = value;
    MakeStale();
}

void Transform::SetLocalScale(const Vec3& value) {
    if (Same(value, localScale_))
        return;
    localScale_ = value;
    MakeStale();
}

void Transform::Validate() const {
    if (!stale_)
        return;
    const Transform* p = parent_;
    if (p) {
        // Has to come first, as the lines below read the parent's kept rotation and scale
        // directly.
        p->Validate();
        // The same arithmetic as a walk up the parents, so the values do not depend on when
        // they were read.
        worldPosition_ = p->TransformPoint(localPosition_);
        // Normalized so that rounding does not build up down a deep tree.
        worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
        worldScale_ = p->worldScale_ * localScale_;
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    stale_ = false;
    // Counts makings rather than writes: three writes before one read raise it by one.
    ++version_;
}

void Transform::SetPosition(const Vec3& world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
    // Solves parent * local = world for local.
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : world);
}

Vec3 Transform::localEulerAngles() const {
    return math::EulerAngles(localRotation_);
}
void Transform::SetLocalEulerAngles(const Vec3& d) {
    SetLocalRotation(math::Euler(d));
}
Vec3 Transform::eulerAngles() const {
    return math::EulerAngles(rotation());
}
void Transform::SetEulerAngles(const Vec3& d) {
    SetRotation(math::Euler(d));
}

Vec3 Transform::forward() const {
    return rotation() * Vec3(0, 0, 1);
}
Vec3 Transform::right() const {
    return rotation() * Vec3(1, 0, 0);
}
Vec3 Transform::up() const {
    return rotation() * Vec3(0, 1, 0);
}

// Scale, then rotation, then position, and on up through the parents. With scale 2, no rotation
// and position (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
Vec3 Transform::TransformPoint(const Vec3& p) const {
    const Vec3 local = localPosition_ + localRotation_ * (localScale_ * p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    // The undoing runs from the root down, so the parents' part comes first and this transform's
    // own steps follow in reverse order.
    const Vec3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vec3 d = glm::inverse(localRotation_) * (inParent - localPosition_);
    // An axis scaled to 0 has lost its coordinate, so 0 stands for it instead of a division by
    // zero.
    return Vec3(localScale_.x != 0 ? d.x / localScale_.x : 0,
                localScale_.y != 0 ? d.y / localScale_.y : 0,
                localScale_.z != 0 ? d.z / localScale_.z : 0);
}

// Turns only: neither scale nor position applies, so the length stays as given.
Vec3 Transform::TransformDirection(const Vec3& d) const {
    return rotation() * d;
}

}  // namespace cf
