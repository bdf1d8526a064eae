#include "idle/WaitBarBotUI.h"

#include <fmt/format.h>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Math3D.h"
#include "platform/Saturating.h"

namespace cf {

WaitBarBotUI::WaitBarBotUI() {
    RegisterMethod("FillBar", [this] { FillBar(); });
    RegisterMethod("ResetBar", [this] { ResetBar(); });
}

void WaitBarBotUI::Awake() {
    // Hidden until its station gets a bot.
    gameObject().SetActive(false);
    // Drawn while hidden, so the bar already shows the fresh count when it first appears.
    locCountTake = maxWaitStayBot;
    FillBar();
    cam = Camera::main();
}

void WaitBarBotUI::Update() {
    // Without a main camera at Awake the bar simply keeps its rotation.
    if (cam)
        transform().SetRotation(
            math::LookRotation(cam->transform().position() - transform().position()));
}

void WaitBarBotUI::FillBar() {
    if (fillImage) {
        // A bar with no count of its own is full while something is left.
        fillImage->fillAmount = maxWaitStayBot == 0
                                    ? (locCountTake > 0 ? 1.0f : 0.0f)
                                    : math::Clamp01(static_cast<float>(locCountTake) /
                                                    static_cast<float>(maxWaitStayBot));
    }
    if (textCount)
        textCount->SetText(fmt::format("{0}", locCountTake));
    // An empty bar and its "0" say nothing: the bar's parts show only while payouts are left.
    for (Transform* part : transform().children())
        part->gameObject().SetActive(locCountTake > 0);
}

void WaitBarBotUI::ResetBar() {
    locCountTake = maxWaitStayBot;
    FillBar();
}

void WaitBarBotUI::SetCountTake(int count) {
    locCountTake = count;
    FillBar();
}

// With a count of 3 and a step of 1, three calls return false, false, true. A fourth finds 0 and
// returns false, so running out is reported once until the count is set again.
bool WaitBarBotUI::TakeNumStayBot() {
    if (locCountTake == 0)
        return false;
    // A step that jumps over 0 never counts as run out.
    locCountTake = SaturatingSub(locCountTake, maxCountTake);
    FillBar();
    return locCountTake == 0;
}

void WaitBarBotUI::Describe(Fields<WaitBarBotUI>& f) {
    f.Field("fillImage", &WaitBarBotUI::fillImage, "The bar's fill.")
        .Required()
        .Field("textCount", &WaitBarBotUI::textCount, "The remaining count as a number.")
        .Required()
        .Field("maxWaitStayBot", &WaitBarBotUI::maxWaitStayBot, "The count of a fresh bot.")
        .Field("maxCountTake", &WaitBarBotUI::maxCountTake,
               "How much one collected coin pile takes off the count.")
        .State("locCountTake", &WaitBarBotUI::locCountTake, "The remaining count.")
        .State("cam", &WaitBarBotUI::cam, "The main camera, taken on creation.");
}

}  // namespace cf
