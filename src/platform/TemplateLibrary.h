#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ArtCatalog.h"

namespace cf {

class Template;

// Every template known to the running game, by path.
class TemplateLibrary {
  public:
    TemplateLibrary();
    ~TemplateLibrary();
    TemplateLibrary(const TemplateLibrary&) = delete;
    TemplateLibrary& operator=(const TemplateLibrary&) = delete;

    Template& Add(std::unique_ptr<Template> t);
    const Template* Find(const std::string& path) const;
    const std::map<std::string, std::unique_ptr<Template>>& all() const { return templates_; }
    // The art names the loaded data was checked against, and the renderer's stand-ins.
    const ArtCatalog& art() const { return art_; }
    void SetArt(ArtCatalog art) { art_ = std::move(art); }

  private:
    std::map<std::string, std::unique_ptr<Template>> templates_;
    ArtCatalog art_;
};

}  // namespace cf
