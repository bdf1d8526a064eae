#pragma once
// A JSON value held behind a pointer, for the declarations every part of the game reads
// (templates, field declarations): they name the type through nlohmann's forward declarations
// only, and the full library is parsed where a value is looked at (platform/Json.h).
#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace cf {

class JsonValue {
  public:
    JsonValue();  // null
    JsonValue(const nlohmann::ordered_json& value);
    JsonValue(nlohmann::ordered_json&& value);
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    static JsonValue Object();

    const nlohmann::ordered_json& get() const { return *value_; }
    nlohmann::ordered_json& get() { return *value_; }

  private:
    std::unique_ptr<nlohmann::ordered_json> value_;
};

}  // namespace cf
