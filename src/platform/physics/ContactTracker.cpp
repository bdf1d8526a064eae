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

void ContactTracker::Update(std::vector<Overlap> overlaps, const Reporting& reporting) {
    for (auto& o : overlaps)
        if (o.b->serial_ < o.a->serial_)
            std::swap(o.a, o.b);
    std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& x, const Overlap& y) {
        return KeyLess(x.a->serial_, x.b->serial_, y.a->serial_, y.b->serial_);
    });
    overlaps.erase(
        std::unique(overlaps.begin(), overlaps.end(),
                    [](const Overlap& x, const Overlap& y) { return x.a == y.a && x.b == y.b; }),
        overlaps.end());

    std::vector<Event> exits, enters, stays;
    std::vector<Pair> next;
    next.reserve(overlaps.size());
    size_t old = 0;
    // Both lists are sorted by key: walk them together.
    auto endOld = [&](const Pair& p) {
        Collider* a = p.a.get();
        Collider* b = p.b.get();
        if (a && b && a->generation_ == p.genA && b->generation_ == p.genB && reporting(*a) &&
            reporting(*b))
            exits.push_back({Kind::Exit, p});
    };
    for (const Overlap& o : overlaps) {
        const std::uint64_t ka = o.a->serial_, kb = o.b->serial_;
        while (old < pairs_.size() && KeyLess(pairs_[old].keyA, pairs_[old].keyB, ka, kb))
            endOld(pairs_[old++]);
        Pair p{ka, kb, Ref<Collider>(o.a), Ref<Collider>(o.b), o.a->generation_, o.b->generation_};
        bool continuing = false;
        if (old < pairs_.size() && pairs_[old].keyA == ka && pairs_[old].keyB == kb) {
            const Pair& q = pairs_[old++];
            // A disabling in between makes the same overlap a new contact, without an exit.
            continuing = q.genA == p.genA && q.genB == p.genB;
        }
        if (!continuing)
            enters.push_back({Kind::Enter, p});
        stays.push_back({Kind::Stay, p});
        next.push_back(std::move(p));
    }
    while (old < pairs_.size())
        endOld(pairs_[old++]);
    pairs_ = std::move(next);

    events_.clear();
    events_.reserve(exits.size() + enters.size() + stays.size());
    for (auto* list : {&exits, &enters, &stays})
        for (auto& e : *list)
            events_.push_back(std::move(e));
}

void ContactTracker::Dispatch() {
    std::vector<Event> events;
    events.swap(events_);
    for (const Event& e : events) {
        Deliver(e.kind, e.pair.a, e.pair.genA, e.pair.b, e.pair.genB);
        Deliver(e.kind, e.pair.b, e.pair.genB, e.pair.a, e.pair.genA);
    }
}

void ContactTracker::Deliver(Kind kind, const Ref<Collider>& self, std::uint32_t selfGen,
                             const Ref<Collider>& other, std::uint32_t otherGen) {
    auto live = [](const Ref<Collider>& c, std::uint32_t gen) {
        return c && c->generation_ == gen && c->isActiveAndEnabled();
    };
    if (!live(self, selfGen) || !live(other, otherGen))
        return;
    // Snapshot: handlers may add or remove behaviours. Most objects carry one or two, so the
    // snapshot lives on the stack; this runs for every stay of every pair.
    constexpr size_t kInline = 8;
    std::array<Ref<Behaviour>, kInline> inlineTargets;
    std::vector<Ref<Behaviour>> moreTargets;
    size_t count = 0;
    for (const auto& c : self->gameObject().components()) {
        auto* b = c->AsBehaviour();
        if (!b || c->destroyRequested())
            continue;
        if (count < kInline)
            inlineTargets[count] = b;
        else
            moreTargets.emplace_back(b);
        ++count;
    }
    for (size_t i = 0; i < count; ++i) {
        const Ref<Behaviour>& ref = i < kInline ? inlineTargets[i] : moreTargets[i - kInline];
        // Re-checked before each call: the last handler may have ended the contact.
        if (!live(self, selfGen) || !live(other, otherGen))
            return;
        Behaviour* b = ref.get();
        // Disabled behaviours hear contacts too, so a handler can enable them in response.
        if (!b || b->destroyRequested() || !b->awoken())
            continue;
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

void ContactTracker::Clear() {
    pairs_.clear();
    events_.clear();
}

}  // namespace cf
