#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Ref.h"

namespace cf {

class Collider;

// Turns each step's overlapping collider pairs into enter, stay and exit reports, and delivers
// them to the behaviours of both objects once the step is over.
class ContactTracker {
  public:
    struct Overlap {
        Collider* a;
        Collider* b;
    };
    // Whether a collider still takes part in contacts (enabled, on an active object, alive).
    using Reporting = std::function<bool(const Collider&)>;

    // Compares this step's overlaps with the last step's. A pair that ended while one of its
    // colliders stopped taking part ends silently; so does one whose collider was disabled in
    // between, and the overlap, if it goes on, is a new one. The list is used as scratch.
    void Update(std::vector<Overlap>& overlaps, const Reporting& reporting);
    // Exits, then enters, then stays (a new pair gets both its enter and its first stay), each
    // in the order the pairs' colliders were created. A report is skipped once either collider
    // stopped taking part, so handlers may destroy, disable or move anything.
    void Dispatch();

    size_t pairCount() const { return pairs_.size(); }

  private:
    enum class Kind { Enter, Stay, Exit };
    struct Pair {
        std::uint64_t keyA, keyB;  // creation serials, keyA < keyB
        Ref<Collider> a, b;
        std::uint32_t genA, genB;
    };
    struct Keyed {
        std::uint64_t keyA, keyB;
        Collider* a;
        Collider* b;
    };
    void Deliver(Kind kind, const Pair& p);
    void DeliverTo(Kind kind, const Ref<Collider>& self, std::uint32_t selfGen,
                   const Ref<Collider>& other, std::uint32_t otherGen);

    // A pair that goes on keeps its references (moved, not copied: each copy of a weak
    // reference costs an atomic count), and the reports point into these lists instead of
    // holding copies. Every list is reused from step to step.
    std::vector<Pair> pairs_;             // sorted by key
    std::vector<Pair> spare_;             // the previous step's list, emptied after each update
    std::vector<Pair> ended_;             // pairs whose exit is due
    std::vector<std::uint32_t> entered_;  // indexes into pairs_
    std::vector<Keyed> keyed_;
    bool pending_ = false;  // reports of the last update not yet dispatched
};

}  // namespace cf
