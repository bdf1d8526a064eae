#pragma once
#include <string>

#include "platform/JsonValue.h"

namespace cf {

class Storage;

// String and integer values by key, kept in one JSON file of the data folder.
class Preferences {
  public:
    explicit Preferences(Storage& storage) : storage_(storage) {}

    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& fallback = "");
    int GetInt(const std::string& key, int fallback = 0);
    bool HasKey(const std::string& key);
    bool Save();

    std::string FilePath() const;

  private:
    void EnsureLoaded();
    Storage& storage_;
    JsonValue values_ = JsonValue::Object();
    bool loaded_ = false;
};

}  // namespace cf
