#pragma once
#include "idle/TypeTrigger.h"
#include "platform/Behaviour.h"
#include "platform/Image.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace cf {

template <class T>
class Fields;
class ActionBot;
class Collider;

// One zone of a station: tells the station when the avatar stands still inside it and when it
// leaves, and shows the progress of the station's zone routine as a fill.
class TriggerAction : public Behaviour {
  public:
    TypeTrigger _typeTrigger = TypeTrigger::PayZone;
    Ref<ActionBot> _actionBot;
    Ref<Image> imageFill;
    Ref<Text> priceText;
    int currentPrice = 0;
    int maxPrice = 0;

    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Start() override;
    void Update() override;

    void Filling(int _currentPrice, int _maxPrice);
    // 1 - currentPrice / maxPrice, clamped: empty at the start, full once nothing is left.
    float FillAmount() const;

    static void Describe(Fields<TriggerAction>& f);
};

}  // namespace cf
