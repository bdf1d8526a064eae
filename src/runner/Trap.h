#pragma once
#include <vector>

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

// An obstacle of the runner track: drives its moving part in any of four motion modes, or
// shatters as a breakable wall when a crowd member runs into it. Killing is done by the bots,
// on colliders tagged "Trap".
class Trap : public Behaviour {
  public:
    Ref<GameObject> mainObj;
    bool isRotate = false;
    Vec3 axisRotate = Vec3(0, 1, 0);
    float speedRotate = 0;
    bool isRotateAngle = false;
    float angleRotaionX = 0;
    float angleRotaionY = 0;
    float angleRotaionZ = 0;
    float speedRotateAngle = 0;
    bool isRotateAround = false;
    Vec3 axisRotation = Vec3(0, 1, 0);
    float radius = 0;
    float speedRotation = 0;
    bool isMove = false;
    std::vector<Ref<GameObject>> points;
    float distanceToPoint = 0;
    float speedMove = 0;
    bool isWallCrash = false;
    TemplateRef<GameObject> wallCrashPrefab;
    bool isCrash = false;

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    // The moving part's local angles in the swing mode at this game time.
    Vec3 SwingAngles(float clock) const;

    Routine RotateAnimation();
    Routine RotateAngleAnimation();
    Routine MovePointToPoint();
    Routine RotateArountAnimation();

    static void Describe(Fields<Trap>& f);
};

}  // namespace cf
