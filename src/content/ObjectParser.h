#pragma once
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>

#include "content/ErrorSink.h"
#include "content/ObjectNode.h"
#include "content/SourceLoc.h"

namespace cf {

// Turns the JSON of one object (and its subtree) into an ObjectNode, reporting every key,
// type and field value that is wrong. Never assumes the JSON has the expected shape.
class ObjectParser {
  public:
    enum class Role { TemplateRoot, SceneRoot, Child };

    explicit ObjectParser(ErrorSink& errors) : errors_(errors) {}

    // Objects one file may write, counted over all its roots (the scene has several), and
    // all files together.
    static constexpr size_t kMaxObjects = 20000;
    static constexpr size_t kMaxTotalObjects = 200000;

    // Empty when j is not an object at all (reported).
    std::optional<ObjectNode> Parse(const nlohmann::ordered_json& j, const SourceLoc& at,
                                    Role role);

  private:
    void ParseComponents(const nlohmann::ordered_json& j, const SourceLoc& at, ObjectNode& n);
    void ParseChildren(const nlohmann::ordered_json& j, const SourceLoc& at, ObjectNode& n);
    std::optional<Vec3> ParseVec3(const nlohmann::ordered_json& j, const SourceLoc& at);
    std::optional<std::string> ParseString(const nlohmann::ordered_json& j, const SourceLoc& at,
                                           bool nonEmpty);

    ErrorSink& errors_;
    int depth_ = 0;
    std::string file_;    // the file being read
    size_t objects_ = 0;  // read from it so far
    size_t totalObjects_ = 0;
    std::set<std::string> stopped_;  // files whose objects were cut off at a cap
};

}  // namespace cf
