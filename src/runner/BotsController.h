#pragma once
#include <utility>
#include <vector>

#include "bots/Bot.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/SplineFollower.h"
#include "platform/Types.h"

namespace cf {

template <class T>
class Fields;

// The crowd controller of a level: the crowd's list, its spiral formation and steering limits,
// the loss of an empty crowd, the drag hint pause and the end of the track.
class BotsController : public Behaviour {
  public:
    std::vector<Ref<Bot>> mainListBotsCount;
    Ref<SplineFollower> _splineFollower;
    float moveSpeed = 0;
    float sensitivity = 0;
    float clampForOneLeftX = 0;
    float clampForOneRightX = 0;
    Ref<GameObject> botsCountObj;
    Ref<GameObject> cameraPositionFollow;
    Ref<GameObject> centerCircle;
    float degreeCircle = 0;
    float distanceToBot = 0;
    float localClampForOneLeftX = 0;
    float localClampForOneRightX = 0;
    RoutineHandle checkDieCoroutine;
    RoutineHandle delayClampCoroutine;

    BotsController();

    void Awake() override;

    void ActiveMove();
    void UpdatePositionX(float posX);
    void AddBotToList(Bot* locBot);
    void RemoveBotList(Bot* locBot);
    void EndRunner();
    void DelayActiveTutorialRunner();
    void StopTutorialRunner();
    void StopMove();
    Routine CheckDie();
    void UpdateBotsPositionsInCircle(Bot* locBot);
    void ActiveDelay(Bot* locBot, const Vec3& point);
    Routine DelayUpdateClamp(Ref<Bot> locBot, Vec3 point);
    void UpdateClamp();
    void FindValueClampBot();

    static void Describe(Fields<BotsController>& f);

  private:
    // Present bots in the crowd; a destroyed bot is no member.
    int CrowdCount() const;
    // The slot moves this controller runs, so a bot that leaves stops walking to its old slot.
    std::vector<std::pair<Ref<Bot>, RoutineHandle>> slotMoves_;
};

}  // namespace cf
