#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace cf {

// Where a value was written: a file of the assets folder and a JSON Pointer into it. Every
// object a template places is a copy carrying the places of all its values, so the texts are
// shared between copies rather than copied.
class SourceLoc {
  public:
    SourceLoc() = default;
    SourceLoc(std::string file, std::string pointer)
        : file_(Share(std::move(file))), pointer_(Share(std::move(pointer))) {}
    SourceLoc(const char* file, const char* pointer)
        : SourceLoc(std::string(file), std::string(pointer)) {}

    const std::string& file() const { return file_ ? *file_ : Empty(); }
    const std::string& pointer() const { return pointer_ ? *pointer_ : Empty(); }

    SourceLoc Key(const std::string& key) const {
        std::string escaped;
        for (char ch : key) {
            if (ch == '~')
                escaped += "~0";
            else if (ch == '/')
                escaped += "~1";
            else
                escaped += ch;
        }
        return Below(escaped);
    }
    SourceLoc Index(std::size_t i) const { return Below(std::to_string(i)); }

  private:
    using Text = std::shared_ptr<const std::string>;
    static Text Share(std::string s) {
        return s.empty() ? nullptr : std::make_shared<const std::string>(std::move(s));
    }
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    SourceLoc Below(const std::string& step) const {
        SourceLoc at;
        at.file_ = file_;
        at.pointer_ = Share(pointer() + "/" + step);
        return at;
    }

    Text file_;
    Text pointer_;
};

}  // namespace cf
