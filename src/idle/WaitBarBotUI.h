#pragma once
#include "platform/Behaviour.h"
#include "platform/Camera.h"
#include "platform/Image.h"
#include "platform/Ref.h"
#include "platform/Text.h"

namespace cf {

template <class T>
class Fields;

// A station's payout bar: how many payouts its bot has left before it falls asleep, as a fill
// and a number, turned towards the camera.
class WaitBarBotUI : public Behaviour {
  public:
    Ref<Image> fillImage;
    Ref<Text> textCount;
    int maxWaitStayBot = 0;
    int maxCountTake = 0;
    int locCountTake = 0;
    Ref<Camera> cam;

    WaitBarBotUI();

    void Awake() override;
    void Update() override;

    void FillBar();
    void ResetBar();
    void SetCountTake(int count);
    int GetCountTake() const { return locCountTake; }
    // Takes one collected pile off the count; true when that brought it to exactly 0.
    bool TakeNumStayBot();

    static void Describe(Fields<WaitBarBotUI>& f);
};

}  // namespace cf
