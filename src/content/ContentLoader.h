#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "content/DataError.h"
#include "platform/Template.h"

namespace cf {

// Loads an assets folder (scene.json, templates/**.json, levels/*.json) into templates: places
// instances, applies inheritance, checks every value and reference, and reports every problem.
class ContentLoader {
  public:
    // Appends every problem to errors. Only a folder without problems is added to out; on any
    // problem out is left as it was.
    bool LoadAll(const std::string& assetsDir, TemplateLibrary& out,
                 std::vector<DataError>& errors);
};

// Loads the folder and prints each problem as "file: path: message" and a summary. Returns 2
// when there were problems, else 0.
int ValidateFolder(const std::string& assetsDir, std::ostream& out);

}  // namespace cf
