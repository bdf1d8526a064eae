/*
 * Loads one level on demand: its JSON is read, parsed, expanded together with the nodes held in
 * files_, checked, and only then moved into the template's roots. The steps share one sink local
 * to the call, and a single error in it fails the load and leaves the template untouched. The
 * level's own node sits in files_ just while it is being worked on.
 */
#include "content/LevelSource.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "content/ArtReferences.h"
#include "content/ContentRules.h"
#include "content/ErrorSink.h"
#include "content/JsonFileReader.h"
#include "content/ObjectParser.h"
#include "content/TemplateExpander.h"
#include "content/TreeValidator.h"
#include "platform/Template.h"

namespace cf {

bool LevelSource::Load(Template& t, std::string& error) {
    const std::string& path = t.path;
    ErrorSink sink;
    if (!levels_.count(path)) {
        error = path + ": not a level file of the assets";
        return false;
    }
    JsonFileReader reader(sink);
    ObjectParser parser(sink);
    auto j = reader.Read(*assets_, path);
    if (j && !j->is_object())
        sink.Add({path, ""}, "expected one object {\"name\": ..., ...} at the top level");
    bool parsed = false;
    if (j && j->is_object())
        if (auto n = parser.Parse(*j, {path, ""}, ObjectParser::Role::TemplateRoot)) {
            files_.insert_or_assign(path, std::move(*n));
            parsed = true;
        }
    std::optional<ObjectDesc> desc;
    if (parsed) {
        if (library_.art().loaded())
            ArtReferences(library_.art(), sink).Check(files_.at(path));
        const std::set<std::string> unloadable;
        TemplateExpander expander(files_, unloadable, sink);
        // The rules look templates up by path; the other levels are named but unread.
        std::map<std::string, const ExpandedObject*> expanded;
        // Must run before the next loop, which replaces the null of the level being loaded with
        // its expanded root.
        for (const std::string& level : levels_)
            expanded[level] = nullptr;
        for (const auto& [file, node] : files_) {
            const auto& r = expander.File(file);
            expanded[file] = r.complete ? &r.root : nullptr;
        }
        // Cannot throw, since path is one of levels_; null here means the expansion was
        // incomplete, and the checks are skipped.
        if (const ExpandedObject* root = expanded.at(path)) {
            TreeValidator validator(expanded, unloadable, sink);
            ContentRules rules(expanded, sink);
            const TreeIndex index = validator.Index(path, {root}, false);
            validator.Check(index);
            rules.Check(path, index);
            rules.CheckLevelFile(path, *root);
        }
        // Counts errors only, so warnings do not stop a load. TakeDesc moves the values out of the
        // tree, so it has to follow the last check.
        if (sink.empty())
            desc = expander.Take(path).TakeDesc();
        files_.erase(path);
    }
    if (!sink.empty() || !desc) {
        std::vector<DataError> found = sink.errors();
        // Stable, so problems within a file keep the order they were found in: b1, a1, b2 becomes
        // a1, b1, b2.
        std::stable_sort(found.begin(), found.end(),
                         [](const DataError& a, const DataError& b) { return a.file < b.file; });
        error.clear();
        for (const DataError& e : found)
            error += (error.empty() ? "" : "\n") + e.ToString();
        if (error.empty())
            error = path + ": could not be read";
        return false;
    }
    t.roots.push_back(std::move(*desc));
    return true;
}

}  // namespace cf
