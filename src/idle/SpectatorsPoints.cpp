/*
 * Hands out a station's spectator points in random order, each queue entry to one taker. Awake
 * shuffles the list and fills the queue from it, so it must run before the first GetPoint.
 */
#include "idle/SpectatorsPoints.h"

#include <utility>

#include "platform/ComponentRegistry.h"
#include "platform/Random.h"

namespace cf {

void SpectatorsPoints::Awake() {
    // Fisher-Yates from the end: every order equally likely.
    for (int n = static_cast<int>(listPositions.size()); n >= 2; --n) {
        // k may equal n - 1, which leaves that point in place. With 3 points, k is drawn from 0 to
        // 2, then from 0 to 1.
        const int k = Random::Range(0, n);
        std::swap(listPositions[static_cast<size_t>(n - 1)], listPositions[static_cast<size_t>(k)]);
    }
    queuePositions = listPositions;
}

GameObject* SpectatorsPoints::GetPoint() {
    if (queuePositions.empty())
        return nullptr;
    GameObject* point = queuePositions.front().get();
    queuePositions.erase(queuePositions.begin());
    return point;
}

// A returned point joins the tail, behind those still waiting.
void SpectatorsPoints::SetPoint(GameObject* point) {
    queuePositions.emplace_back(point);
}

void SpectatorsPoints::Describe(Fields<SpectatorsPoints>& f) {
    f.Field("listPositions", &SpectatorsPoints::listPositions,
            "The station's spectator points: where each stands and the way it faces.")
        .State("queuePositions", &SpectatorsPoints::queuePositions,
               "Points not yet handed out, head first.");
}

}  // namespace cf
