#pragma once
// The JSON library, for code that reads or builds values (field codecs, records, dumps).
#include <nlohmann/json.hpp>

#include "platform/JsonValue.h"

namespace cf {
using Json = nlohmann::ordered_json;
}
