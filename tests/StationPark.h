#pragma once
// The shipped boxing station in a park of its own: the shipped fighter chain as the catalogue,
// money on the profile and an avatar to stand in the station's zones.
#include <gtest/gtest.h>

#include <string>

#include "AssetFolders.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/Caesar.h"
#include "idle/IdleComponent.h"
#include "idle/IdleSetting.h"
#include "idle/SpectatorSpawner.h"
#include "idle/TriggerAction.h"
#include "idle/TypeTrigger.h"
#include "persistence/GameData.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Math3D.h"
#include "platform/physics/SphereCollider.h"

namespace cf::test {

// What the station tests set up differently, all before the first frame.
struct StationParkOptions {
    int spectators = 1;  // the shipped spectator_0, spectator_1, ... the gate spawns
    float gateZ = -8;
    bool smoke = false;
    std::string avatarTag = "";  // "" keeps the default tag
    bool traceInMemory = false;
    bool loadProgress = false;  // the park stands as after a load of its file
};

class StationPark : public ::testing::Test {
  protected:
    // One hold step, and one pay step at this delay, per frame.
    static constexpr double kDt = 0.05;
    static inline const Vec3 kAway{60, 0, 60};

    explicit StationPark(const StationParkOptions& o) {
        e.log.SetEcho(false);
        if (o.traceInMemory)
            e.trace.KeepInMemory(true);
        e.storage.SetDataFolder(dir.str());
        LoadShippedAssets(e);
        AddMainCamera(e)->AddComponent<Camera>();
        data = e.scene.CreateObject("GameData")->AddComponent<GameData>();
        e.scene.CreateObject("Canvas")->AddComponent<GameUI>();
        manager = e.scene.CreateObject("GameManager")->AddComponent<GameManager>();
        for (int i = 0; i < 5; ++i) {
            const auto* t =
                e.templates.Find("templates/bots/fighter_" + std::to_string(i) + ".json");
            manager->AllBots.emplace_back(t);
            manager->charactersFighterLvlUp.emplace_back(t);
        }
        park = e.scene.CreateObject("Park");
        // Holds the park's fields only; its own start-up is not under test here.
        idle = park->AddComponent<IdleSetting>();
        idle->SetEnabled(false);
        if (o.loadProgress)
            idle->isLoadProgress = true;
        manager->IdleSetting = idle;
        GameObject* gate = e.scene.CreateObject("Gate", &park->transform());
        gate->transform().SetPosition(Vec3(0, 0, o.gateZ));
        idle->SpectatorSpawner = gate->AddComponent<SpectatorSpawner>();
        for (int i = 0; i < o.spectators; ++i)
            idle->SpectatorSpawner->spectatorPrefab.emplace_back(
                e.templates.Find("templates/idle/spectator_" + std::to_string(i) + ".json"));
        if (o.smoke)
            idle->smokeFxPrefab =
                TemplateRef<GameObject>(e.templates.Find("templates/effects/smoke.json"));
        GameObject* avatar = e.scene.CreateObject("Avatar");
        if (!o.avatarTag.empty())
            avatar->tag = o.avatarTag;
        avatar->transform().SetPosition(kAway);
        avatar->AddComponent<SphereCollider>()->isTrigger = true;
        caesar = avatar->AddComponent<Caesar>();
        Frames(1);
        data->userData.money = 1000;
    }

    // A fresh shipped boxing station in the park, paying one step a frame.
    ActionBot* Station(const Vec3& at = Vec3(0)) {
        const Template* t = e.templates.Find("templates/idle/station_boxing.json");
        GameObject* o = e.scene.Spawn(*t, at, math::Identity(), &park->transform());
        ActionBot* s = o->GetComponent<ActionBot>();
        s->delayTakeMoney = static_cast<float>(kDt);
        return s;
    }
    // A station restored from a record, as the park's load does.
    ActionBot* Restored(const IdleComponent& record) {
        ActionBot* s = Station();
        s->SetActionComponents(record);
        return s;
    }
    static IdleComponent Record(bool unlock, bool pay, bool sleep, int price,
                                const std::string& name, int count) {
        IdleComponent r;
        r.unlockAction = unlock;
        r.isPay = pay;
        r.isSleep = sleep;
        r.currentPrice = price;
        r.nameBot = name;
        r.lastCountTake = count;
        r.isFirstSpawnCoins = unlock;
        return r;
    }
    TriggerAction& Zone(ActionBot* s, TypeTrigger t) {
        return *s->_triggersAction[static_cast<size_t>(t)];
    }
    void Stand(ActionBot* s, TypeTrigger t) {
        caesar->transform().SetPosition(Zone(s, t).transform().position() + Vec3(0, 1, 0));
    }
    void Leave() { caesar->transform().SetPosition(kAway); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            e.Frame(kDt);
    }

    TempDir dir;
    Engine e;
    GameData* data = nullptr;
    GameManager* manager = nullptr;
    GameObject* park = nullptr;
    IdleSetting* idle = nullptr;
    Caesar* caesar = nullptr;
};

}  // namespace cf::test
