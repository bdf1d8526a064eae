#include "platform/Preferences.h"

#include "platform/Storage.h"

namespace cf {

std::string Preferences::FilePath() const {
    return storage_.dataFolder() + "/prefs.json";
}

void Preferences::EnsureLoaded() {
    if (loaded_)
        return;
    loaded_ = true;
    const std::string path = FilePath();
    if (!storage_.Exists(path))
        return;
    auto text = storage_.ReadText(path);
    if (!text)
        return;
    try {
        auto j = nlohmann::ordered_json::parse(*text);
        if (!j.is_object())
            throw std::runtime_error("not a JSON object");
        for (auto& [k, v] : j.items())
            if (v.is_string() || v.is_number_integer())
                values_[k] = v;
    } catch (const std::exception& e) {
        storage_.MoveAside(path, e.what());
        values_ = nlohmann::ordered_json::object();
    }
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    EnsureLoaded();
    values_[key] = value;
}

void Preferences::SetInt(const std::string& key, int value) {
    EnsureLoaded();
    values_[key] = value;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) {
    EnsureLoaded();
    auto it = values_.find(key);
    return (it != values_.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

int Preferences::GetInt(const std::string& key, int fallback) {
    EnsureLoaded();
    auto it = values_.find(key);
    return (it != values_.end() && it->is_number_integer()) ? it->get<int>() : fallback;
}

bool Preferences::HasKey(const std::string& key) {
    EnsureLoaded();
    return values_.contains(key);
}

bool Preferences::Save() {
    EnsureLoaded();
    if (!storage_.CreateFolder(storage_.dataFolder()))
        return false;
    return storage_.WriteText(FilePath(), values_.dump());
}

}  // namespace cf
