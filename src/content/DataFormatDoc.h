#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cf {

class ComponentType;

// The generated part of docs/data-format.md sits between these lines.
inline constexpr const char* kReferenceStartMarker = "<!-- generated reference start -->";
inline constexpr const char* kReferenceEndMarker = "<!-- generated reference end -->";

// A Markdown reference of the component types, a section each (### headings) with the help and
// a table of the fields.
std::string DataFormatReference(const std::vector<const ComponentType*>& types);

// The text between the markers (after the start marker's line), if both are present in order.
std::optional<std::string> GeneratedPartOf(const std::string& docText);

// Rewrites the generated part of the document in place, keeping the hand-written text.
bool UpdateDataFormatDoc(const std::string& docPath, const std::vector<const ComponentType*>& types,
                         std::string* error);

}  // namespace cf
