// The idle park file, idlePart/IDLE_COMPONENT.json, as the park restores it: the whole game is
// booted once on the shipped assets, and each input is the file a fresh copy of the park
// template starts from.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "Game.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "idle/ActionBot.h"
#include "idle/IdleSetting.h"
#include "idle/JsonSave.h"
#include "persistence/GameData.h"
#include "platform/JsonRecord.h"

using namespace cf;

namespace {

const char* const kParkTemplate = "templates/idle/idle_park.json";

struct World {
    World() {
        GameOptions o;
        o.assetsDir = CROWDFORGE_FUZZ_ASSETS;
        o.dataDir = folder.str();
        o.echoLog = false;
        o.seed = 1;
        game = std::make_unique<Game>(o);
        game->engine().storage.SetFileCalls(fuzz::UnflushedFileCalls());
        if (!game->Boot())
            fuzz::Fail("the game does not boot: " +
                       (game->errors().empty() ? std::string() : game->errors().front()));
        game->Frame();
        // The level stays in the scene (its controllers and singletons are what the park talks
        // to) but asleep: its crowds and colliders would cost every frame of every input.
        if (GameData* data = GameData::Instance(); data && data->CurrentLvl)
            data->CurrentLvl->SetActive(false);
        park = game->engine().templates.Find(kParkTemplate);
        fuzz::Require(park != nullptr, std::string("no ") + kParkTemplate);
    }
    fuzz::ScratchFolder folder{"idle-park"};
    std::unique_ptr<Game> game;
    const Template* park = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    Game& game = *world.game;
    Engine& engine = game.engine();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = world.folder / "idlePart/IDLE_COMPONENT.json";
    world.folder.Clear("idlePart");
    fuzz::WriteFile(path, input);
    engine.log.ClearHistory();
    const bool accepted = JsonRecord::FromJson<JsonSave>(input).has_value();

    GameObject* root = engine.scene.Spawn(*world.park);
    game.Frame();

    // The start-up ends the same way whatever the file held.
    auto* setting = root->GetComponent<IdleSetting>();
    fuzz::Require(setting && GameManager::Instance()->IdleSetting.get() == setting,
                  "the park did not register");
    fuzz::Require(setting->isLoadProgress, "the park's load did not finish");
    fuzz::Require(!root->activeSelf(), "the park did not hide itself");
    fuzz::Require(setting->joystick.get() == GameUI::Instance()->Joystick.get(),
                  "the park did not take the joystick");
    const std::string written = fuzz::ReadFile(path);
    const auto save = JsonRecord::FromJson<JsonSave>(written);
    fuzz::Require(save && save->_IdleComponents.size() == setting->countActions.size() &&
                      save->_CaesarComponent.empty(),
                  "the park file written at start-up is not one record per station");
    if (!accepted) {
        fuzz::Require(fuzz::ReadFile(path + ".corrupt") == input,
                      "a rejected park file was not kept aside whole");
        fuzz::Require(fuzz::MentionedInLog(engine, "IDLE_COMPONENT.json.corrupt"),
                      "a rejected park file was not reported");
    } else {
        fuzz::Require(!fuzz::FileExists(path + ".corrupt"),
                      "an accepted park file was moved aside");
    }
    // Restored stations save as they stand: a second save changes nothing.
    setting->SaveComponent();
    fuzz::Require(fuzz::ReadFile(path) == written, "two saves in a row differ");

    // The restored park shown and played for a moment, as the victory hand-over does.
    root->SetActive(true);
    for (int i = 0; i < 10; ++i)
        game.Frame();
    engine.SetFocus(false);
    engine.SetFocus(true);
    fuzz::Require(JsonRecord::FromJson<JsonSave>(fuzz::ReadFile(path)).has_value(),
                  "the park file saved on a focus change does not read back");

    engine.scene.Destroy(root);
    game.Frame();
    return 0;
}
