/*
 * Each JsonValue owns one heap-allocated JSON value: copies duplicate it and moves swap pointers,
 * so value_ is never null and get() can dereference it unchecked.
 */
#include "platform/JsonValue.h"

#include <nlohmann/json.hpp>

namespace cf {

JsonValue::JsonValue() : value_(std::make_unique<nlohmann::ordered_json>()) {}
JsonValue::JsonValue(const nlohmann::ordered_json& value)
    : value_(std::make_unique<nlohmann::ordered_json>(value)) {}
JsonValue::JsonValue(nlohmann::ordered_json&& value)
    : value_(std::make_unique<nlohmann::ordered_json>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other)
    : value_(std::make_unique<nlohmann::ordered_json>(*other.value_)) {}
// A moved-from value reads as null, never as a dangling pointer.
JsonValue::JsonValue(JsonValue&& other) noexcept : JsonValue() {
    value_.swap(other.value_);
}
// Copies into the allocation already held, so assigning a value to itself is harmless.
JsonValue& JsonValue::operator=(const JsonValue& other) {
    *value_ = *other.value_;
    return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    value_.swap(other.value_);
    return *this;
}
// Defaulted here because deleting the value needs the library's full type, which the header only
// declares.
JsonValue::~JsonValue() = default;

JsonValue JsonValue::Object() {
    return JsonValue(nlohmann::ordered_json::object());
}

}  // namespace cf
