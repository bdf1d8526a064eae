#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/ErrorSink.h"
#include "content/ExpandedObject.h"
#include "content/ObjectNode.h"

namespace cf {

// Applies instances and inheritance: builds plain object trees from the parsed files, each
// component knowing the scope its references resolve in.
class TemplateExpander {
  public:
    struct Result {
        ExpandedObject root;
        bool complete = true;  // false when a template it builds on could not be expanded
        size_t objects = 0;    // in the tree
    };

    // What one spawn may make: more is no level anyone could play at a frame rate. A file that
    // would make more, for instance by placing a large template again and again, stops being
    // expanded there, before the copies are built. The whole folder has a cap of its own.
    static constexpr size_t kMaxObjects = 20000;
    static constexpr size_t kMaxTotalObjects = 200000;

    // files: the parsed root of every template and level file; unloadable: files that exist but
    // could not be read or parsed (already reported).
    TemplateExpander(const std::map<std::string, ObjectNode>& files,
                     const std::set<std::string>& unloadable, ErrorSink& errors)
        : files_(files), unloadable_(unloadable), errors_(errors) {}

    // The expanded tree of a template file, its root at path "". Cycles are reported.
    const Result& File(const std::string& path);

    // The tree File expanded, moved out: File must not be asked for it again.
    ExpandedObject Take(const std::string& path) { return std::move(done_.at(path).root); }

    // Expands one root of the scene file: its path is its name.
    ExpandedObject SceneRoot(const ObjectNode& n, bool& complete);

  private:
    const Result* Base(const ObjectNode& n);
    ExpandedObject Expand(const ObjectNode& n, const std::string& parentPath, bool fileRoot,
                          const std::string& scope, bool& complete);
    // Counts `more` objects into the file being expanded; false (reported once) past a cap.
    bool Grow(size_t more, const SourceLoc& at, bool& complete);
    void Apply(const ObjectNode& n, ExpandedObject& x, const std::string& path,
               const std::string& scope, bool& complete);

    const std::map<std::string, ObjectNode>& files_;
    const std::set<std::string>& unloadable_;
    ErrorSink& errors_;
    std::map<std::string, Result> done_;
    std::vector<std::string> running_;  // files being expanded, outermost first
    size_t* objects_ = nullptr;         // of the file being expanded
    size_t sceneObjects_ = 0;
    size_t totalObjects_ = 0;             // of every file and the scene
    std::set<std::string> overReported_;  // files reported past a cap
};

}  // namespace cf
