#pragma once
#include "platform/Behaviour.h"
#include "platform/InputField.h"
#include "platform/Ref.h"

namespace cf {

template <class T>
class Fields;

// A tester's panel: jump to any level number and add money.
class CheatPanel : public Behaviour {
  public:
    Ref<InputField> inputField;

    CheatPanel();
    void Awake() override;
    void OnDestroy() override;

    void ChangeLvl();
    void AddCoins();

    static void Describe(Fields<CheatPanel>& f);
};

}  // namespace cf
