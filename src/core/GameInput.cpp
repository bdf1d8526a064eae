/*
 * Turns pointer presses, drags and releases into calls on the current level's controllers, and
 * passes the level buttons on to GameCore. One coroutine, TouchHandle, polls the pointer each
 * frame and picks the receiver from GameManager's phase flags, so a phase change needs no restart
 * of the routine.
 */
#include "core/GameInput.h"

#include "core/GameCore.h"
#include "core/GameManager.h"
#include "merge/MergeSetting.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Instance.h"
#include "platform/Math3D.h"
#include "platform/Time.h"
#include "runner/BotsController.h"

namespace cf {

GameInput* GameInput::Instance() {
    return cf::Instance<GameInput>::Get();
}

GameInput::GameInput() {
    RegisterMethod("StartLevel", [this] { StartLevel(); });
    RegisterMethod("RestartLevel", [this] { RestartLevel(); });
    RegisterMethod("LevelPassed", [this] { LevelPassed(); });
}

void GameInput::ActivateController() {
    // Stopping the earlier routine first keeps a single loop running; two would each handle the
    // same press.
    if (touchHandleCoroutine)
        StopCoroutine(touchHandleCoroutine);
    touchHandleCoroutine = StartCoroutine(TouchHandle());
}

void GameInput::DeactivateController() {
    if (touchHandleCoroutine)
        StopCoroutine(touchHandleCoroutine);
}

Routine GameInput::TouchHandle() {
    // The frame of activation is skipped, so the first pointer read comes one frame later.
    co_await NextFrame{};
    for (;;) {
        GameManager* gm = GameManager::Instance();
        if (Input::GetMouseButtonDown(0)) {
            startTouchPosition = Input::mousePosition();
            if (gm && gm->isMergePart)
                MergeMechanic();
        }
        if (Input::GetMouseButton(0)) {
            if (gm && gm->isRunnerPart)
                RunnerMechanic();
            if (gm && gm->isMergePart && gm->MergeSetting)
                gm->MergeSetting->UpdatePositionPlayer();
        }
        if (Input::GetMouseButtonUp(0) && gm && gm->isMergePart && gm->MergeSetting)
            gm->MergeSetting->InsertPlayer();
        co_await NextFrame{};
    }
}

// The anchor trails the pointer, so steering fades when the finger rests. With the anchor at 100,
// the pointer at 200 and a 0.02 s frame, the offset passed is 100, k is 0.2 and the anchor moves
// to 120; the next offset is 80. From 0.1 s up, k is 1 and the anchor catches up fully.
void GameInput::RunnerMechanic() {
    const Vec3 p = Input::mousePosition();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->_BotsController)
        gm->_BotsController->UpdatePositionX(p.x - startTouchPosition.x);
    const float k = math::Clamp01(Time::deltaTime() * 10);
    startTouchPosition = startTouchPosition + (p - startTouchPosition) * k;
}

void GameInput::MergeMechanic() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->MergeSetting)
        gm->MergeSetting->ChoosePlayer();
}

void GameInput::StartLevel() {
    if (GameCore* core = GameCore::Instance())
        core->StartLevel();
}

void GameInput::RestartLevel() {
    if (GameCore* core = GameCore::Instance())
        core->RetartLevel();
}

// Goes to NextLevel and not GameOver, so no attempt is counted and the stored level stays as it
// is.
void GameInput::LevelPassed() {
    if (GameCore* core = GameCore::Instance())
        core->NextLevel();
}

void GameInput::Describe(Fields<GameInput>& f) {
    f.State("touchHandleCoroutine", &GameInput::touchHandleCoroutine, "The touch routine.")
        .State("startTouchPosition", &GameInput::startTouchPosition,
               "Trailing pointer position used for steering, in pixels.");
}

}  // namespace cf
