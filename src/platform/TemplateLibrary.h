#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ArtCatalog.h"
#include "platform/TemplateSource.h"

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
    // Where the templates added unread come from.
    void SetSource(std::unique_ptr<TemplateSource> source) { source_ = std::move(source); }
    // Reads t now if it was added unread. False, with the problems in *error, when it has not
    // been read (its data is bad, or there is nowhere to read it from); it is asked again the
    // next time.
    bool Ready(const Template& t, std::string* error = nullptr) const;
    // The art names the loaded data was checked against, and the renderer's stand-ins.
    const ArtCatalog& art() const { return art_; }
    void SetArt(ArtCatalog art) { art_ = std::move(art); }

  private:
    std::map<std::string, std::unique_ptr<Template>> templates_;
    ArtCatalog art_;
    std::unique_ptr<TemplateSource> source_;
};

}  // namespace cf
