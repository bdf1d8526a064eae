#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Joystick.h"
#include "platform/Ref.h"
#include "platform/TemplateRef.h"
#include "platform/nav/NavMeshSurface.h"

namespace cf {

template <class T>
class Fields;
class ActionBot;
class Caesar;
class SpectatorSpawner;

// The idle park controller of a level: builds the park's walkable surface, restores and saves
// the stations through the idle park file, and hands the joystick to the avatar.
class IdleSetting : public Behaviour {
  public:
    Ref<NavMeshSurface> navMeshSurface;
    std::vector<Ref<ActionBot>> countActions;
    Ref<cf::Joystick> joystick;
    Ref<Caesar> CaeserBot;
    Ref<cf::SpectatorSpawner> SpectatorSpawner;
    TemplateRef<GameObject> smokeFxPrefab;
    Ref<GameObject> pointersTutorial;
    std::string filePath;
    std::string folderPath;
    bool isLoadProgress = false;

    IdleSetting();

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool focus) override;

    void BakedNav();
    void ClearNav();
    void SaveComponent();
    void PointersAnimation();
    void ActiveIdlePart();

    static void Describe(Fields<IdleSetting>& f);

  private:
    void LoadComponent();
};

}  // namespace cf
