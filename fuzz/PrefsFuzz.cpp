// The preferences file, prefs.json, as Preferences reads it on first use and writes it back.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Storage.h"
#include "platform/Trace.h"

using namespace cf;

namespace {

using Json = nlohmann::ordered_json;

// The members are declared in the order they depend on each other: log is built from trace,
// storage from both, prefs from storage. The folder and the file calls are set only after prefs
// exists, which works because the file is read on first use.
struct Platform {
    explicit Platform(const std::string& folder) {
        log.SetEcho(false);
        storage.SetDataFolder(folder);
        storage.SetFileCalls(fuzz::UnflushedFileCalls());
    }
    Trace trace;
    Log log{trace};
    Storage storage{log, trace};
    Preferences prefs{storage};
};

// Tells whether a JSON integer can be held by an int. Unsigned values are tested on their own
// first, since the library counts them as integers too: 18446744073709551615 read as a signed
// 64-bit value would become -1 and seem to fit.
bool FitsInt(const Json& v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    return v.is_number_integer() && v.get<std::int64_t>() >= INT_MIN &&
           v.get<std::int64_t>() <= INT_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder("prefs");
    folder.Clear();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = folder / "prefs.json";
    fuzz::WriteFile(path, input);

    // A second opinion on the input, parsed without the store. Text that does not parse throws and
    // leaves accepted false; text such as [1] parses but is no object, so it counts as rejected
    // too.
    Json stored;
    bool accepted = false;
    try {
        stored = Json::parse(input);
        accepted = stored.is_object();
    } catch (const Json::exception&) {
    }

    Platform p(folder.str());
    // This first use makes the store read the file, so it has to come before the checks of the
    // .corrupt copy and the log.
    fuzz::Require(!p.prefs.HasKey("\x01 not a key of any file") || accepted, "a key from nowhere");
    if (!accepted) {
        fuzz::Require(fuzz::ReadFile(path + ".corrupt") == input,
                      "rejected preferences were not kept aside whole");
        fuzz::Require(p.log.history().size() == 1 &&
                          p.log.history()[0].find("prefs.json.corrupt") != std::string::npos,
                      "rejected preferences were not reported in one line");
    } else {
        // Every value the store keeps reads back as the file had it.
        for (const auto& [key, value] : stored.items()) {
            const Json& last = stored[key];  // a repeated key: the last one counts
            // An integer outside int has to give the caller's default: 3000000000 reads as -7.
            // Fractions, booleans, nulls, arrays and objects have to give the default from both
            // getters.
            if (last.is_string())
                fuzz::Require(p.prefs.GetString(key, "?") == last.get<std::string>(),
                              "a string preference did not read back: " + key);
            else if (last.is_number_integer())
                fuzz::Require(p.prefs.GetInt(key, -7) == (FitsInt(last) ? last.get<int>() : -7),
                              "an integer preference did not read back: " + key);
            else
                fuzz::Require(p.prefs.GetString(key, "?") == "?" && p.prefs.GetInt(key, -7) == -7,
                              "a preference of another type was read: " + key);
            (void)value;
        }
    }

    // A save keeps what was read and what was set, and a new store reads the same.
    p.prefs.SetInt("fuzz.level", 7);
    fuzz::Require(p.prefs.Save(), "the preferences could not be saved");
    // A separate store on the same folder, so its answers come from the disk and not from what p
    // holds in memory.
    Platform again(folder.str());
    fuzz::Require(again.prefs.GetInt("fuzz.level") == 7, "a saved preference was lost");
    if (accepted)
        for (const auto& [key, value] : stored.items()) {
            // SetInt above replaced whatever the input held under this key.
            if (key == "fuzz.level")
                continue;
            const Json& last = stored[key];
            // Integers are compared with p's answer, so one that does not fit counts as kept when
            // both stores give -7.
            if (last.is_string())
                fuzz::Require(again.prefs.GetString(key, "?") == last.get<std::string>(),
                              "a string preference was lost by a save: " + key);
            else if (last.is_number_integer())
                fuzz::Require(again.prefs.GetInt(key, -7) == p.prefs.GetInt(key, -7),
                              "an integer preference was lost by a save: " + key);
        }
    // Only the second store's log has to be empty; p's may hold the line about a rejected input.
    fuzz::Require(again.log.history().empty(), "a saved preferences file was rejected");
    return 0;
}
