/*
 * Spins a coin until something takes it, then pays once and removes it. Awake starts the spin
 * routine; a trigger touch picks the amount by the toucher's tag and hands it to TakeCoin, which
 * closes the coin to further touches before paying, destroying and spawning the burst. The
 * avatar's price starts at 0, so SetPrice has to come before the avatar's touch for it to pay
 * anything.
 */
#include "runner/Coin.h"

#include "core/GameUI.h"
#include "persistence/GameData.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "platform/physics/Collider.h"
#include "presentation/AudioManager.h"
#include "presentation/HapticManager.h"

namespace cf {

void Coin::Awake() {
    rotationCoroutine = StartCoroutine(RotateAnimation());
}

void Coin::SetPrice(int price) {
    priceCaesar = price;
}

void Coin::StopRotation() {
    if (rotationCoroutine)
        StopCoroutine(rotationCoroutine);
}

// Call StopRotation first if a spin is running, as Awake leaves one: two routines would each turn
// the coin every frame, at double speed.
void Coin::StartRotation() {
    rotationCoroutine = StartCoroutine(RotateAnimation());
}

Routine Coin::RotateAnimation() {
    for (;;) {
        if (main) {
            Transform& t = main->transform();
            const float degrees = Time::deltaTime() * speedRotate;
            // Normalizing a zero axis would divide by zero and spoil the rotation, so such a coin
            // stands still.
            if (math::SqrMagnitude(axisRotate) > 0)
                t.SetRotation(t.rotation() *
                              glm::angleAxis(degrees * math::kDeg2Rad, glm::normalize(axisRotate)));
        }
        co_await NextFrame{};
    }
}

void Coin::OnTriggerEnter(Collider& other) {
    if (isTake)
        return;
    if (other.CompareTag(GameData::Caesar))
        TakeCoin(priceCaesar);
    if (other.CompareTag(GameData::BotPlayer))
        TakeCoin(1);
}

void Coin::TakeCoin(int value) {
    isTake = true;
    if (GameUI* ui = GameUI::Instance())
        ui->AddCoins(value, transform().position());
    // SpawnMoneyFx below still reads this coin's transform, so the object has to last until this
    // call returns.
    Engine::Current().scene.Destroy(&gameObject());
    HapticManager::HapticLight();
    AudioManager::Moment(AudioManager::Coin);
    SpawnMoneyFx();
}

void Coin::SpawnMoneyFx() {
    const Template* fx = moneyFx.get();
    if (!fx)
        return;
    Engine::Current().scene.Spawn(*fx, transform().position(), math::Euler(fx->root().rotation),
                                  transform().parent());
}

void Coin::Describe(Fields<Coin>& f) {
    f.Field("main", &Coin::main, "The visible part that spins.")
        .Required()
        .Field("speedRotate", &Coin::speedRotate, "Spin speed, degrees per second.")
        .Field("axisRotate", &Coin::axisRotate, "Spin axis, in the visible part's own frame.")
        .Field("moneyFx", &Coin::moneyFx, "Burst effect spawned when the coin is taken.")
        .State("rotationCoroutine", &Coin::rotationCoroutine, "The spin routine.")
        .State("priceCaesar", &Coin::priceCaesar, "Money the avatar receives for this coin.")
        .State("isTake", &Coin::isTake, "The coin has been taken.");
}

}  // namespace cf
