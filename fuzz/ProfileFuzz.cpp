// The profile file as the game reads it at start-up: GameData loads USER_DATA.json through
// SettingsUtils, copies what it can and writes the file back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "persistence/GameData.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"

using namespace cf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("profile");
    folder.Clear();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = folder / "data/USER_DATA.json";
    fuzz::WriteFile(path, input);
    const std::optional<UserData> stored = JsonRecord::FromJson<UserData>(input);

    Engine engine;
    engine.log.SetEcho(false);
    engine.storage.SetDataFolder(folder.str());
    engine.storage.SetFileCalls(fuzz::UnflushedFileCalls());
    const GameData& game = *engine.scene.CreateObject("GameData")->AddComponent<GameData>();

    // Whatever the file held, the game goes on with a profile that is on disk and reads back.
    const auto written = JsonRecord::FromJson<UserData>(fuzz::ReadFile(path));
    fuzz::Require(written.has_value(), "the profile written at start-up does not read back");
    UserData live = game.userData;
    UserData back = *written;
    fuzz::Require(JsonRecord::ToJson(back) == JsonRecord::ToJson(live),
                  "the file and the live profile differ after start-up");

    if (!stored) {
        // Rejected: kept aside byte for byte, and said so in one line naming where it went.
        fuzz::Require(fuzz::ReadFile(path + ".corrupt") == input,
                      "a rejected profile was not kept aside whole");
        fuzz::Require(fuzz::MentionedInLog(engine, "USER_DATA.json.corrupt"),
                      "a rejected profile was not reported");
        UserData fresh;
        fuzz::Require(JsonRecord::ToJson(fresh) == JsonRecord::ToJson(live),
                      "a rejected profile changed the live one");
        return 0;
    }
    fuzz::Require(!fuzz::FileExists(path + ".corrupt"), "an accepted profile was moved aside");
    const UserData& s = *stored;
    fuzz::Require(live.level == s.level && live.money == s.money && live.attempt == s.attempt &&
                      live.levelNumPrefab == s.levelNumPrefab && live.zone == s.zone &&
                      live.bestScore == s.bestScore && live.sound == s.sound &&
                      live.vibration == s.vibration &&
                      live.countShowTutorRunner == s.countShowTutorRunner &&
                      live.countShowTutorMerge == s.countShowTutorMerge,
                  "an accepted profile was not copied into the live one");
    return 0;
}
