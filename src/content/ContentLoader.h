#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "content/DataError.h"
#include "platform/Template.h"

namespace cf {

class AssetFiles;

// Loads an assets folder (scene.json, templates/**.json, levels/*.json) into templates: places
// instances, applies inheritance, checks every value and reference, and reports every problem.
class ContentLoader {
  public:
    // Appends every problem to errors, and every warning to *warnings when given. Only a folder
    // without problems is added to out (warnings do not count); on any problem out is left as
    // it was.
    bool LoadAll(const AssetFiles& assets, TemplateLibrary& out, std::vector<DataError>& errors,
                 std::vector<DataError>* warnings = nullptr);
    // The same from a folder alone (AssetFolder).
    bool LoadAll(const std::string& assetsDir, TemplateLibrary& out, std::vector<DataError>& errors,
                 std::vector<DataError>* warnings = nullptr);
};

// Loads the folder as the game does and prints each problem and warning as
// "file: path: message" and a summary. A folder the game cannot start (no scene.json, nothing
// in it) is a problem too. Returns 2 when there were problems, else 0.
int ValidateFolder(const std::string& assetsDir, std::ostream& out);

}  // namespace cf
