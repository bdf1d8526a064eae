#include "platform/physics/ContactTracker.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider.h"

namespace cf {

namespace {

bool KeyLess(std::uint64_t a0, std::uint64_t b0, std::uint64_t a1, std::uint64_t b1) {
    return a0 != a1 ? a0 < a1 : b0 < b1;
}

}  // namespace

void ContactTracker::Update(std::vector<Overlap>& overlaps, const Reporting& reporting) {
    keyed_.clear();
    keyed_.reserve(overlaps.size());
    for (const Overlap& o : overlaps) {
        const std::uint64_t sa = o.a->serial_, sb = o.b->serial_;
        keyed_.push_back(sa < sb ? Keyed{sa, sb, o.a, o.b} : Keyed{sb, sa, o.b, o.a});
    }
    std::sort(keyed_.begin(), keyed_.end(), [](const Keyed& x, const Keyed& y) {
        return KeyLess(x.keyA, x.keyB, y.keyA, y.keyB);
    });
    keyed_.erase(std::unique(keyed_.begin(), keyed_.end(),
                             [](const Keyed& x, const Keyed& y) {
                                 return x.keyA == y.keyA && x.keyB == y.keyB;
                             }),
                 keyed_.end());

    // Reports not dispatched are dropped, as before a new comparison.
    ended_.clear();
    entered_.clear();
    spare_.clear();
    spare_.reserve(keyed_.size());
    std::vector<Pair>& next = spare_;
    size_t old = 0;
    // Both lists are sorted by key: walk them together.
    auto endOld = [&](Pair& p) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (a && b && a->generation_ == p.genA && b->generation_ == p.genB && reporting(*a) &&
            reporting(*b))
            ended_.push_back(std::move(p));
    };
    for (const Keyed& o : keyed_) {
        while (old < pairs_.size() && KeyLess(pairs_[old].keyA, pairs_[old].keyB, o.keyA, o.keyB))
            endOld(pairs_[old++]);
        const std::uint32_t genA = o.a->generation_, genB = o.b->generation_;
        if (old < pairs_.size() && pairs_[old].keyA == o.keyA && pairs_[old].keyB == o.keyB) {
            Pair& q = pairs_[old++];
            // A disabling in between makes the same overlap a new contact, without an exit.
            if (q.genA != genA || q.genB != genB)
                entered_.push_back(static_cast<std::uint32_t>(next.size()));
            // Same serials, same live colliders: the references carry over.
            next.push_back({o.keyA, o.keyB, std::move(q.a), std::move(q.b), genA, genB});
            continue;
        }
        entered_.push_back(static_cast<std::uint32_t>(next.size()));
        next.push_back({o.keyA, o.keyB, Ref<Collider>(o.a), Ref<Collider>(o.b), genA, genB});
    }
    while (old < pairs_.size())
        endOld(pairs_[old++]);
    pairs_.swap(spare_);
    spare_.clear();
    pending_ = true;
}

void ContactTracker::Dispatch() {
    if (!pending_)
        return;
    pending_ = false;
    // The lists stay as they are while handlers run: only the next update changes them.
    for (const Pair& p : ended_)
        Deliver(Kind::Exit, p);
    for (std::uint32_t i : entered_)
        Deliver(Kind::Enter, pairs_[i]);
    for (const Pair& p : pairs_)
        Deliver(Kind::Stay, p);
    ended_.clear();
    entered_.clear();
}

void ContactTracker::Deliver(Kind kind, const Pair& p) {
    DeliverTo(kind, p.a, p.genA, p.b, p.genB);
    DeliverTo(kind, p.b, p.genB, p.a, p.genA);
}

void ContactTracker::DeliverTo(Kind kind, const Ref<Collider>& self, std::uint32_t selfGen,
                               const Ref<Collider>& other, std::uint32_t otherGen) {
    auto live = [](const Ref<Collider>& c, std::uint32_t gen) {
        const Collider* p = c.get();
        return p && p->generation_ == gen && p->isActiveAndEnabled();
    };
    if (kind == Kind::Stay) {
        // Most objects have nobody to hear a stay, and skipping the empty handler changes
        // nothing.
        const Collider* p = self.get();
        bool hears = false;
        if (p)
            for (const Behaviour* b : p->gameObject().behaviours())
                hears = hears || (b->hearsStay() && !b->destroyRequested());
        if (!hears)
            return;
    }
    if (!live(self, selfGen) || !live(other, otherGen))
        return;
    // Snapshot: handlers may add or remove behaviours. Plain pointers do: the scene releases
    // memory only at the end of the frame, and a destroyed behaviour is marked before that.
    // Most objects carry one or two, so the snapshot lives on the stack.
    constexpr size_t kInline = 8;
    std::array<Behaviour*, kInline> inlineTargets;
    std::vector<Behaviour*> moreTargets;
    size_t count = 0;
    for (Behaviour* b : self->gameObject().behaviours()) {
        if (b->destroyRequested())
            continue;
        if (count < kInline)
            inlineTargets[count] = b;
        else
            moreTargets.push_back(b);
        ++count;
    }
    bool called = false;
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = i < kInline ? inlineTargets[i] : moreTargets[i - kInline];
        // Disabled behaviours hear contacts too, so a handler can enable them in response.
        if (b->destroyRequested() || !b->awoken() || (kind == Kind::Stay && !b->hearsStay()))
            continue;
        // Re-checked after each call: the last handler may have ended the contact.
        if (called && (!live(self, selfGen) || !live(other, otherGen)))
            return;
        called = true;
        Collider& o = *other.get();
        switch (kind) {
            case Kind::Enter:
                b->OnTriggerEnter(o);
                break;
            case Kind::Stay:
                b->OnTriggerStay(o);
                break;
            case Kind::Exit:
                b->OnTriggerExit(o);
                break;
        }
    }
}

}  // namespace cf
