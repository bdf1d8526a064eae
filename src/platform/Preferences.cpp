/*
 * Serves preferences from a JSON object in memory that is filled from disk on first use. Each
 * getter and setter calls EnsureLoaded first, so a value set early is not overwritten by a later
 * load. Setters change memory only; Save writes the whole object out.
 */
#include "platform/Preferences.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>

#include "platform/Log.h"
#include "platform/Storage.h"

namespace cf {

std::string Preferences::FilePath() const {
    return storage_.dataFolder() + "/prefs.json";
}

void Preferences::EnsureLoaded() {
    if (loaded_)
        return;
    // Set before reading, so a missing or broken file is tried once and not on every access.
    loaded_ = true;
    const std::string path = FilePath();
    std::string error;
    auto text = storage_.ReadData(path, &error);
    if (!text)
        return;
    try {
        auto j = nlohmann::ordered_json::parse(*text);
        if (!j.is_object())
            throw std::runtime_error("not a JSON object");
        // Keeps only strings and integers; other kinds of value, such as floats or nested objects,
        // are dropped and will be absent from the next Save.
        for (auto& [k, v] : j.items())
            if (v.is_string() || v.is_number_integer())
                values_.get()[k] = v;
    } catch (const std::exception& e) {
        storage_.MoveAside(path, e.what());
        values_ = nlohmann::ordered_json::object();
    }
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    EnsureLoaded();
    values_.get()[key] = value;
}

void Preferences::SetInt(const std::string& key, int value) {
    EnsureLoaded();
    values_.get()[key] = value;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
    EnsureLoaded();
    auto it = values_.get().find(key);
    return (it != values_.get().end() && it->is_string()) ? it->get<std::string>() : fallback;
}

int Preferences::GetInt(const std::string& key, int fallback) {
    EnsureLoaded();
    auto it = values_.get().find(key);
    if (it == values_.get().end() || !it->is_number_integer())
        return fallback;
    // A number the file holds beyond int would wrap; it was not written by us.
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX) ? it->get<int>()
                                                                               : fallback;
    const std::int64_t n = it->get<std::int64_t>();
    return n >= INT_MIN && n <= INT_MAX ? static_cast<int>(n) : fallback;
}

bool Preferences::HasKey(const std::string& key) {
    EnsureLoaded();
    return values_.get().contains(key);
}

bool Preferences::Save() {
    EnsureLoaded();
    std::string error;
    if (!storage_.CreateFolder(storage_.dataFolder(), &error) ||
        !storage_.WriteText(
            FilePath(),
            values_.get().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
            &error)) {
        storage_.ReportSaveFailure("Could not save the preferences: " + error);
        return false;
    }
    return true;
}

}  // namespace cf
