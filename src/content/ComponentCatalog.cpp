/*
 * Fills the global component registry with the types listed here and hands back the list of their
 * descriptions. One function does it: its first call walks the list, pairing each C++ type with a
 * name and a one-line description, and later calls return the stored result. The sequence of the
 * list matters: Bot, for one, follows HealthBar, which it refers to, and precedes PlayerBot and
 * EnemyBot, which build on it. Linking this file registers nothing by itself, so the function has
 * to run before code that relies on these entries.
 */
#include "content/ComponentCatalog.h"

#include "bots/Arrow.h"
#include "bots/Bot.h"
#include "bots/BotsManager.h"
#include "bots/EnemyBot.h"
#include "bots/HealthBar.h"
#include "bots/PlayerBot.h"
#include "bots/TimeDestructionEffect.h"
#include "core/CheatPanel.h"
#include "core/GameCore.h"
#include "core/GameInput.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "core/MainCore.h"
#include "core/SettingsMenu.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleSetting.h"
#include "idle/Spectator.h"
#include "idle/SpectatorSpawner.h"
#include "idle/SpectatorsPoints.h"
#include "idle/TriggerAction.h"
#include "idle/WaitBarBotUI.h"
#include "merge/GridPoint.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "persistence/GameData.h"
#include "persistence/PimAdsManager.h"
#include "platform/AnimationRig.h"
#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/CameraShaker.h"
#include "platform/Canvas.h"
#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Joystick.h"
#include "platform/MeshRenderer.h"
#include "platform/NavMeshAgent.h"
#include "platform/ParticleSystem.h"
#include "platform/RectTransform.h"
#include "platform/SkinnedMeshRenderer.h"
#include "platform/Spline.h"
#include "platform/SplineFollower.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/nav/NavMeshObstacle.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "presentation/ArrowTutorial.h"
#include "presentation/AudioManager.h"
#include "presentation/GameCamera.h"
#include "presentation/HudMoments.h"
#include "presentation/PointersAnimation.h"
#include "runner/BotsController.h"
#include "runner/Coin.h"
#include "runner/SpawnCoin.h"
#include "runner/Trap.h"

namespace cf {

// The string given with a type is the name it is registered under, and it need not match the
// class: AnimationRig is registered as RigBuilder. Renaming a class therefore leaves the
// registered name alone, while editing the string changes that name even though the class stays
// the same. A new component needs its header included above and an entry in the list, placed after
// the types its fields refer to and after its base. A shared base can go without an entry: the
// box, sphere and capsule colliders are listed, Collider itself is not.
const std::vector<const ComponentType*>& RegisterAllComponents() {
    // The lambda is called on the spot to initialise a function-local static, so the registrations
    // run on the first call only, and the language makes other threads wait until that call has
    // finished. Code reached from a registration must not call this function again, because
    // re-entering the initialisation of a static is undefined. If a registration throws, the
    // static stays uninitialised and the next call starts again from the first entry, with the
    // earlier types already put in the registry.
    static const std::vector<const ComponentType*> types = [] {
        // Taken by reference, so the entries land in the global registry and not in a copy. The
        // calls sit inside a braced list, whose elements C++ evaluates from left to right; as
        // ordinary function arguments they would have no fixed order. That is what makes the
        // written order the registration order: HealthBar comes after Image, Camera, Text and
        // RectTransform, which its fields refer to, and Bot comes two entries after HealthBar. The
        // list stores the address of what Register returns, so those descriptions must stay where
        // they are while later types are added.
        auto& r = ComponentRegistry::Global();
        // Referenced types first, so references name their targets.
        return std::vector<const ComponentType*>{
            &r.Register<RectTransform>("RectTransform", "A UI rectangle."),
            &r.Register<Text>("Text", "A text label."),
            &r.Register<Image>("Image", "A UI image, optionally partly filled."),
            &r.Register<Button>("Button", "A HUD button that calls methods by name."),
            &r.Register<Camera>("Camera",
                                "A perspective camera; the main one is tagged MainCamera."),
            &r.Register<Canvas>("Canvas", "The HUD canvas."),
            &r.Register<Joystick>("Joystick", "The on-screen joystick."),
            &r.Register<InputField>("InputField", "A text input field."),
            &r.Register<NavMeshAgent>("NavMeshAgent",
                                      "A navigation agent walking its object to a destination."),
            &r.Register<NavMeshSurface>(
                "NavMeshSurface", "Bakes the navigation mesh of the colliders under its object."),
            &r.Register<NavMeshObstacle>(
                "NavMeshObstacle", "A box or upright cylinder cut out of the navigation mesh."),
            &r.Register<AudioListener>("AudioListener", "Where the game hears from."),
            &r.Register<AudioSource>("AudioSource", "An audio source with a mute flag."),
            &r.Register<CameraShaker>("CameraShaker", "Shakes the camera it sits on."),
            // physics types
            &r.Register<BoxCollider>("BoxCollider", "A box volume for contacts and collisions."),
            &r.Register<SphereCollider>("SphereCollider",
                                        "A sphere volume for contacts and collisions."),
            &r.Register<CapsuleCollider>("CapsuleCollider",
                                         "A capsule volume along the local y axis."),
            &r.Register<Rigidbody>("Rigidbody",
                                   "Makes its object a body, kinematic or moved by physics."),
            // animation, rendering and spline types
            &r.Register<AnimatorController>("AnimatorController",
                                            "The root of an animator controller file: its states."),
            &r.Register<Animator>("Animator",
                                  "Runs an animator controller: state, triggers and bools."),
            &r.Register<AnimationRig>("RigBuilder",
                                      "A carried bot's hand rig: a switch and its hand target."),
            &r.Register<MeshRenderer>("MeshRenderer", "A mesh drawn with its materials."),
            &r.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer",
                                             "A mesh posed by the object's Animator."),
            &r.Register<SpriteRenderer>("SpriteRenderer", "A tinted picture in the world."),
            &r.Register<ParticleSystem>("ParticleSystem", "Playback of a particle effect."),
            &r.Register<Spline>("Spline", "A smooth path through control points."),
            &r.Register<SplineFollower>("SplineFollower",
                                        "Moves its object along a Spline, then calls onEnd."),
            // The bar before Bot, whose healthBar field names it.
            &r.Register<HealthBar>("HealthBar",
                                   "A bot's floating bar: merge level, type icon and health."),
            &r.Register<TimeDestructionEffect>("TimeDestructionEffect",
                                               "Removes a spawned effect near its playback end."),
            &r.Register<Bot>("Bot", "A fighter figure."),
            &r.Register<PlayerBot>("PlayerBot",
                                   "A bot on the player's side: recruit or crowd member."),
            &r.Register<EnemyBot>("EnemyBot", "An enemy bot; on the track it fights one duel."),
            &r.Register<Arrow>("Arrow", "A ranged bot's arrow, flying at one target."),
            &r.Register<GridPoint>("GridPoint", "A cell of a merge grid."),
            &r.Register<GridSetting>("GridSetting",
                                     "A merge grid: its cells and the bots standing on it."),
            &r.Register<MergeSetting>(
                "MergeSetting", "The merge board: drag and merge, the hint, battle and victory."),
            &r.Register<Caesar>("Caesar", "The avatar of the idle park."),
            &r.Register<BotsManager>("BotsManager", "A scene-wide singleton holding nothing."),
            // runner types
            &r.Register<BotsController>("BotsController",
                                        "The crowd of the runner part: formation, steering, loss."),
            &r.Register<Trap>("Trap", "A track obstacle: moving part or breakable wall."),
            &r.Register<Coin>("Coin", "A collectible that pays once when touched."),
            &r.Register<SpawnCoin>("SpawnCoin", "Lays out a pile of still coins."),
            // idle types; a zone and its station name each other, the zone comes first
            &r.Register<WaitBarBotUI>(
                "WaitBarBotUI", "A station's payout bar: payouts left before its bot sleeps."),
            &r.Register<SpectatorsPoints>("SpectatorsPoints", "A station's spectator places."),
            &r.Register<Spectator>("Spectator", "A figure that walks in to watch a station."),
            &r.Register<SpectatorSpawner>("SpectatorSpawner",
                                          "Where the park's spectators come from and go back to."),
            &r.Register<TriggerAction>("TriggerAction",
                                       "A station's zone: pay, place a bot or merge one."),
            &r.Register<ActionBot>("ActionBot", "An action station of the idle park."),
            &r.Register<GameData>("GameData",
                                  "The player profile, level templates and current level."),
            &r.Register<PimAdsManager>("PimAdsManager", "Advertising placeholder."),
            &r.Register<GameUI>("GameUI", "The head-up display."),
            &r.Register<SettingsMenu>(
                "SettingsMenu", "The HUD's settings: sound, music, vibration, reduce motion."),
            &r.Register<HudMoments>("HudMoments",
                                    "Coin flights, pop-ups, the crowd's count and the banners."),
            &r.Register<GameManager>("GameManager",
                                     "Phase flags, phase controllers and the bot catalogue."),
            &r.Register<GameInput>("GameInput", "Pointer routing and the button handlers."),
            &r.Register<GameCamera>("GameCamera", "The camera director."),
            &r.Register<PointersAnimation>("PointersAnimation",
                                           "Running lights along a row of arrows."),
            &r.Register<ArrowTutorial>("ArrowTutorial",
                                       "Keeps a tutorial arrow turned to the camera."),
            &r.Register<AudioManager>("AudioManager", "One-shot sound effects."),
            &r.Register<MainCore>("MainCore", "Display settings at start-up."),
            &r.Register<GameCore>("GameCore", "The level lifecycle."),
            &r.Register<CheatPanel>("CheatPanel", "A tester's level jump and money button."),
            // After the stations and the spectator spawner it lists.
            &r.Register<IdleSetting>("IdleSetting",
                                     "The idle park: its stations, avatar and save file."),
        };
    }();
    // Returns the static itself, so no copy is made and the reference stays good until statics are
    // destroyed at program exit. Callers can walk the types in registration order, from
    // RectTransform at index 0 to IdleSetting at the end, but both the vector and the descriptions
    // are const to them. The vector is a record of this list alone: a type registered elsewhere
    // goes into the global registry without appearing here.
    return types;
}

}  // namespace cf
