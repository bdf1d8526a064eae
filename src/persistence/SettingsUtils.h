#pragma once
#include <optional>
#include <string>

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

    // A folder or file that cannot be written ends the save with a log line; the record in
    // memory is kept. Returns whether the file was written.
    template <class T>
    static bool Save(const std::string& dataKey, T& data, bool pretty = false) {
        Storage& storage = Engine::Current().storage;
        std::string error;
        if (!storage.CreateFolder(FolderPath(), &error) ||
            !storage.WriteText(FilePath(dataKey), JsonRecord::ToJson(data, pretty), &error)) {
            Engine::Current().log.Write("Could not save " + dataKey + ": " + error);
            return false;
        }
        return true;
    }

    // Nothing when the file does not exist. A file that cannot be read or does not parse is
    // moved aside as <file>.corrupt first, so the player's data can still be recovered, and
    // gives nothing.
    template <class T>
    static std::optional<T> Load(const std::string& dataKey) {
        return LoadFile<T>(FilePath(dataKey));
    }

    template <class T>
    static std::optional<T> LoadFile(const std::string& path) {
        Storage& storage = Engine::Current().storage;
        if (!storage.Exists(path))
            return std::nullopt;
        std::string error;
        auto text = storage.ReadText(path, &error);
        if (!text) {
            // Kept aside all the same: the save that follows would replace what we could not
            // read.
            storage.MoveAside(path, error);
            return std::nullopt;
        }
        auto record = JsonRecord::FromJson<T>(*text, &error);
        if (!record)
            storage.MoveAside(path, error);
        return record;
    }

    static void SaveToPref(const std::string& key, const std::string& value);
    static void SaveToPref(const std::string& key, int value);
    static std::string GetStringFromPrefs(const std::string& key);
    static int GetIntFromPrefs(const std::string& key);
    static bool ToggleSound(AudioSource& source);
    static void EnableSound(AudioSource& source, bool enable);
};

}  // namespace cf
