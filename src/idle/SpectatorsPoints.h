#pragma once
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// A station's places for spectators: each point's position is where one stands and its
// rotation the way it faces. Points are handed out once each, in a random order.
class SpectatorsPoints : public Behaviour {
  public:
    std::vector<Ref<GameObject>> listPositions;
    // Points not yet handed out; the head is handed out next.
    std::vector<Ref<GameObject>> queuePositions;

    void Awake() override;

    // The head of the queue, taken off it; none once every point has been handed out.
    GameObject* GetPoint();
    void SetPoint(GameObject* point);
    // All the station's points, handed out or not.
    int GetCountPoints() const { return static_cast<int>(listPositions.size()); }

    static void Describe(Fields<SpectatorsPoints>& f);
};

}  // namespace cf
