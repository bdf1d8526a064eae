#pragma once
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/TemplateRef.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;
class Collider;

// A collectible: pays 1 to a crowd member or its avatar price to the avatar, once.
class Coin : public Behaviour {
  public:
    Ref<GameObject> main;
    float speedRotate = 0;
    Vec3 axisRotate = Vec3(0, 1, 0);
    TemplateRef<GameObject> moneyFx;
    RoutineHandle rotationCoroutine;
    int priceCaesar = 0;
    bool isTake = false;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

    void SetPrice(int price);
    void StopRotation();
    void StartRotation();
    Routine RotateAnimation();
    void TakeCoin(int value);
    void SpawnMoneyFx();

    static void Describe(Fields<Coin>& f);
};

}  // namespace cf
