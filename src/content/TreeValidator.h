#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/ErrorSink.h"
#include "content/ExpandedObject.h"
#include "content/TreeIndex.h"

namespace cf {

// Checks what only the whole spawned tree can tell: references resolve and reach the right
// component, required references are set and ids are unique.
class TreeValidator {
  public:
    // templates: the expanded root of every template and level file, nullptr for one that could
    // not be fully expanded; unloadable: files that exist but failed to load (already reported).
    TreeValidator(const std::map<std::string, const ExpandedObject*>& templates,
                  const std::set<std::string>& unloadable, ErrorSink& errors)
        : templates_(templates), unloadable_(unloadable), errors_(errors) {}

    // The index of one spawn of file, each duplicate id met while building it reported: a
    // template's single root is at path "", the scene's roots at their names, as Scene builds
    // them. The content rules check the same spawn through it.
    TreeIndex Index(const std::string& file, const std::vector<const ExpandedObject*>& roots,
                    bool sceneRoots);
    // The spawn Index built.
    void Check(const TreeIndex& t);

  private:
    void CheckComponent(const TreeIndex& t, const ComponentData& c);
    void CheckObjectRef(const TreeIndex& t, const ComponentData& c, const PendingRef& r,
                        const SourceLoc& at);
    void CheckTemplateRef(const PendingRef& r, const SourceLoc& at);
    const ComponentType* WantedType(const std::string& name, const SourceLoc& at);

    const std::map<std::string, const ExpandedObject*>& templates_;
    const std::set<std::string>& unloadable_;
    ErrorSink& errors_;
};

}  // namespace cf
