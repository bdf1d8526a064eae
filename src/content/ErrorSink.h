#pragma once
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "content/DataError.h"
#include "content/SourceLoc.h"

namespace cf {

// Collects the problems of one load. A template placed in several trees is checked in each of
// them, so the same problem is kept only once.
class ErrorSink {
  public:
    void Add(const SourceLoc& at, const std::string& message) {
        if (!seen_.emplace(at.file(), at.pointer(), message).second)
            return;
        errors_.push_back({at.file(), at.pointer(), message});
    }
    // Content the game runs but that is probably a mistake; it does not keep the folder from
    // loading.
    void Warn(const SourceLoc& at, const std::string& message) {
        if (!seen_.emplace(at.file(), at.pointer(), message).second)
            return;
        warnings_.push_back({at.file(), at.pointer(), message, true});
    }
    const std::vector<DataError>& errors() const { return errors_; }
    const std::vector<DataError>& warnings() const { return warnings_; }
    bool empty() const { return errors_.empty(); }

  private:
    std::vector<DataError> errors_;
    std::vector<DataError> warnings_;
    std::set<std::tuple<std::string, std::string, std::string>> seen_;
};

}  // namespace cf
