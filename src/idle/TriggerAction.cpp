#include "idle/TriggerAction.h"

#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Math3D.h"
#include "platform/physics/Collider.h"

namespace cf {

void TriggerAction::OnTriggerStay(Collider& other) {
    // The avatar is known by its behaviour, and acts only while it stands still.
    Caesar* caesar = other.gameObject().GetComponent<Caesar>();
    if (!caesar || caesar->isMove || !_actionBot)
        return;
    _actionBot->ActiveTrigger(caesar, _typeTrigger);
}

void TriggerAction::OnTriggerExit(Collider& other) {
    // No isMove check: walking out stops the routine too.
    if (!other.gameObject().GetComponent<Caesar>() || !_actionBot)
        return;
    _actionBot->StopTrigger(_typeTrigger);
}

void TriggerAction::Start() {
    // So a fresh zone never shows its empty bar for a frame.
    Update();
}

void TriggerAction::Update() {
    if (!imageFill)
        return;
    const float fill = FillAmount();
    imageFill->fillAmount = fill;
    // An empty bar says nothing: the bar's pictures (its back and fill) show once it has some
    // progress. The price beside them keeps its own visibility.
    if (Transform* panel = imageFill->transform().parent())
        for (Transform* part : panel->children())
            if (part->gameObject().GetComponent<Image>())
                part->gameObject().SetActive(fill > 0);
}

void TriggerAction::Filling(int _currentPrice, int _maxPrice) {
    currentPrice = _currentPrice;
    maxPrice = _maxPrice;
}

float TriggerAction::FillAmount() const {
    // Without a full value the ratio's sign still tells: a debt left shows empty, an
    // overpayment full, and nothing at all (no values given yet) empty.
    if (maxPrice == 0)
        return currentPrice < 0 ? 1.0f : 0.0f;
    return 1 - math::Clamp01(static_cast<float>(currentPrice) / static_cast<float>(maxPrice));
}

void TriggerAction::Describe(Fields<TriggerAction>& f) {
    f.Field("_typeTrigger", &TriggerAction::_typeTrigger,
            "Which zone this is; its index in the station's zone list.")
        .Field("_actionBot", &TriggerAction::_actionBot, "The zone's station.")
        .Required()
        .Field("imageFill", &TriggerAction::imageFill, "The zone's progress fill.")
        .Required()
        .Field("priceText", &TriggerAction::priceText, "The price label; pay zone only.")
        .State("currentPrice", &TriggerAction::currentPrice,
               "Money still to pay, or hold steps still to go.")
        .State("maxPrice", &TriggerAction::maxPrice,
               "The full value: the price, or the number of hold steps.");
}

}  // namespace cf
