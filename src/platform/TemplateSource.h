#pragma once
#include <string>

namespace cf {

class Template;

// Reads the templates a library names but has not read yet: the levels, read when first played,
// so the start reads only what its first frame spawns.
class TemplateSource {
  public:
    virtual ~TemplateSource() = default;
    // Fills t's roots from its file. False, with every problem found in error, when its data is
    // bad: t is left unread.
    virtual bool Load(Template& t, std::string& error) = 0;
};

}  // namespace cf
