#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "content/ObjectNode.h"
#include "platform/TemplateSource.h"

namespace cf {

class AssetFiles;
class TemplateLibrary;

// The levels of an assets folder the game has started from, each read, expanded and checked
// as the whole folder is (`validate`) when it is first played. The templates they place were
// checked at the start and are expanded again from their parsed files.
class LevelSource : public TemplateSource {
  public:
    // templates: the parsed file of every template; levels: the path of every level file;
    // library: the one the templates were added to (its art catalogue checks the names).
    LevelSource(std::shared_ptr<const AssetFiles> assets,
                std::map<std::string, ObjectNode> templates, std::set<std::string> levels,
                const TemplateLibrary& library)
        : assets_(std::move(assets)),
          files_(std::move(templates)),
          levels_(std::move(levels)),
          library_(library) {}

    // Every problem of the level, one "file: path: message" a line.
    bool Load(Template& t, std::string& error) override;

  private:
    std::shared_ptr<const AssetFiles> assets_;
    std::map<std::string, ObjectNode> files_;
    std::set<std::string> levels_;
    const TemplateLibrary& library_;
};

}  // namespace cf
