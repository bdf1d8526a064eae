#pragma once
#include <iosfwd>
#include <memory>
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
    // As LoadAll, for the game's start: the levels are only named, and each is read and checked
    // as LoadAll would when it is first played (TemplateLibrary::Ready), so a problem in one is
    // found then, not here. The scene's list still has to name level files that exist.
    bool LoadForPlay(std::shared_ptr<const AssetFiles> assets, TemplateLibrary& out,
                     std::vector<DataError>& errors);

  private:
    // levelsLater: the assets again, kept to read the levels from when they are first played;
    // null to read and check them all now.
    bool Load(const AssetFiles& assets, std::shared_ptr<const AssetFiles> levelsLater,
              TemplateLibrary& out, std::vector<DataError>& errors,
              std::vector<DataError>* warnings);
};

// Loads the folder as the game does and prints each problem and warning as
// "file: path: message" and a summary. A folder the game cannot start (no scene.json, nothing
// in it) is a problem too. Returns 2 when there were problems, else 0.
int ValidateFolder(const std::string& assetsDir, std::ostream& out);

}  // namespace cf
