#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/JsonRecord.h"

namespace cf {

// Records saved and loaded by key as JSON files of the data folder, and the preferences store.
class SettingsUtils {
  public:
    static constexpr const char* storageFolder = "/data";

    static std::string FolderPath() { return Storage::persistentDataPath() + storageFolder; }
    static std::string FilePath(const std::string& dataKey) {
        return FolderPath() + "/" + dataKey + ".json";
    }

    // A folder or file that cannot be written ends the save with a log line and a word to the
    // player; the record in memory is kept. Returns whether the file was written.
    template <class T>
    static bool Save(const std::string& dataKey, T& data, bool pretty = false) {
        Storage& storage = Engine::Current().storage;
        std::string error;
        if (!storage.CreateFolder(FolderPath(), &error) ||
            !storage.WriteText(FilePath(dataKey), JsonRecord::ToJson(data, pretty), &error)) {
            storage.ReportSaveFailure("Could not save " + dataKey + ": " + error);
            return false;
        }
        return true;
    }

    // Nothing when the file does not exist. A file that does not parse is moved aside as
    // <file>.corrupt first, so the player's data can still be recovered, and its last good copy
    // is loaded, as it is when the file is missing (Storage::ReadSave). One that cannot be read
    // at all stays where it is and is not written over (Storage::ReadData). A key given twice
    // takes its last value, and the log says so.
    template <class T>
    static std::optional<T> Load(const std::string& dataKey) {
        return LoadFile<T>(FilePath(dataKey));
    }

    template <class T>
    static std::optional<T> LoadFile(const std::string& path) {
        Storage& storage = Engine::Current().storage;
        std::optional<T> record;
        std::string twice;
        auto text = storage.ReadSave(path, [&](const std::string& t, std::string* why) {
            twice.clear();
            record = JsonRecord::FromJson<T>(t, why, &twice);
            return record.has_value();
        });
        if (!text)
            return std::nullopt;
        if (!twice.empty())
            storage.log().Write(path + " gives " + twice + " more than once; the last is taken");
        return record;
    }

    // The files saved as one state: the profile, and the idle park file beside it.
    static std::vector<std::string> SavedTogether() {
        return {FilePath("USER_DATA"),
                Storage::persistentDataPath() + "/idlePart/IDLE_COMPONENT.json"};
    }

    static void SaveToPref(const std::string& key, const std::string& value);
    static void SaveToPref(const std::string& key, int value);
    static std::string GetStringFromPrefs(const std::string& key);
    static int GetIntFromPrefs(const std::string& key);
    static bool ToggleSound(AudioSource& source);
    static void EnableSound(AudioSource& source, bool enable);
};

}  // namespace cf
