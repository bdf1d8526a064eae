/*
 * Turns a folder of JSON files into checked templates and adds them to a library only when no
 * error was found. Load works in stages over shared containers: files are parsed into nodes, art
 * names are checked on those nodes, the expander builds whole trees, and the validator and the
 * content rules check the trees. The stages report into one ErrorSink, so a run gathers their
 * problems instead of stopping at the first. LoadAll and LoadForPlay differ in whether Load also
 * gets the assets to read levels from later. ValidateFolder runs a full load and prints the
 * outcome.
 */
#include "content/ContentLoader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>

#include "content/ArtReferences.h"
#include "content/ComponentCatalog.h"
#include "content/ContentRules.h"
#include "content/ErrorSink.h"
#include "content/JsonFileReader.h"
#include "content/LevelSource.h"
#include "content/ObjectParser.h"
#include "content/TemplateExpander.h"
#include "content/TreeValidator.h"
#include "platform/AssetFolder.h"

namespace cf {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const char* const kSceneFile = "scene.json";
const char* const kArtFile = "render/art.json";

// The .json files of a folder of the assets, as paths relative to the assets' root.
std::vector<std::string> ListJson(const AssetFiles& assets, const std::string& folder,
                                  bool recursive, ErrorSink& errors) {
    std::vector<std::string> all, out;
    std::string error;
    // A listing that fails is reported against the folder, and the load goes on with whatever was
    // listed.
    if (!assets.List(folder, recursive, all, error))
        errors.Add({folder, ""}, "cannot list folder: " + error);
    // The match is exact: "a.json" is kept, "a.JSON" and "a.json.bak" are not. Kept strings are
    // moved out of all, which is not read again.
    for (std::string& path : all)
        if (fs::path(path).extension() == ".json")
            out.push_back(std::move(path));
    return out;
}

void ParseScene(const Json& j, ObjectParser& parser, ErrorSink& errors,
                std::vector<ObjectNode>& roots) {
    const SourceLoc top{kSceneFile, ""};
    if (!j.is_object()) {
        errors.Add(top, "expected {\"objects\": [...]} at the top level");
        return;
    }
    // An unknown key does not stop the parse, so the objects beside it are still checked in the
    // same run.
    for (const auto& [key, value] : j.items())
        if (key != "objects")
            errors.Add(top.Key(key), "unknown key \"" + key + "\"");
    auto it = j.find("objects");
    if (it == j.end()) {
        errors.Add(top, "missing \"objects\"");
        return;
    }
    if (!it->is_array()) {
        errors.Add(top.Key("objects"), "expected an array of objects");
        return;
    }
    // The index goes into the location, so an error points at the entry as written. An entry that
    // yields no node is left out and the later ones are still parsed.
    for (size_t i = 0; i < it->size(); ++i)
        if (auto n =
                parser.Parse((*it)[i], top.Key("objects").Index(i), ObjectParser::Role::SceneRoot))
            roots.push_back(std::move(*n));
}

}  // namespace

bool ContentLoader::LoadAll(const std::string& assetsDir, TemplateLibrary& out,
                            std::vector<DataError>& errors, std::vector<DataError>* warnings) {
    // The temporary AssetFolder lives until the call returns. That suffices because this path
    // passes no levelsLater and keeps nothing to read afterwards.
    return LoadAll(AssetFolder({assetsDir}), out, errors, warnings);
}

bool ContentLoader::LoadAll(const AssetFiles& assets, TemplateLibrary& out,
                            std::vector<DataError>& errors, std::vector<DataError>* warnings) {
    return Load(assets, nullptr, out, errors, warnings);
}

bool ContentLoader::LoadForPlay(std::shared_ptr<const AssetFiles> assets, TemplateLibrary& out,
                                std::vector<DataError>& errors) {
    // Taken before the move: the arguments of one call are evaluated in no fixed order, so *assets
    // beside std::move(assets) could read a pointer already emptied.
    const AssetFiles& files = *assets;
    return Load(files, std::move(assets), out, errors, nullptr);
}

bool ContentLoader::Load(const AssetFiles& assets, std::shared_ptr<const AssetFiles> levelsLater,
                         TemplateLibrary& out, std::vector<DataError>& errors,
                         std::vector<DataError>* warnings) {
    // Has to precede the checks: a content rule throws when the type it names is not registered.
    RegisterAllComponents();
    ErrorSink sink;
    JsonFileReader reader(sink);
    ObjectParser parser(sink);
    std::map<std::string, ObjectNode> files;
    std::set<std::string> unloadable;
    std::set<std::string> unread;  // levels read when first played
    std::vector<ObjectNode> sceneRoots;
    bool hasScene = false;

    if (!assets.Exists("")) {
        sink.Add({".", ""}, "assets folder \"" + assets.Name() + "\" not found");
    } else {
        auto paths = ListJson(assets, "templates", true, sink);
        auto levels = ListJson(assets, "levels", false, sink);
        if (levelsLater)
            unread.insert(levels.begin(), levels.end());
        else
            paths.insert(paths.end(), levels.begin(), levels.end());
        for (const auto& rel : paths) {
            auto j = reader.Read(assets, rel);
            if (j && !j->is_object())
                sink.Add({rel, ""}, "expected one object {\"name\": ..., ...} at the top level");
            // An unreadable file and one whose top level is not an object end the same way: absent
            // from files, listed in unloadable.
            if (!j || !j->is_object()) {
                unloadable.insert(rel);
                continue;
            }
            if (auto n = parser.Parse(*j, {rel, ""}, ObjectParser::Role::TemplateRoot))
                files.emplace(rel, std::move(*n));
            else
                unloadable.insert(rel);  // past the cap on objects in all (reported)
        }
        if (assets.Exists(kSceneFile)) {
            hasScene = true;
            if (auto j = reader.Read(assets, kSceneFile))
                ParseScene(*j, parser, sink, sceneRoots);
        }
    }

    // Without a catalogue (a folder of bare shapes, as tests write them) names go unchecked.
    ArtCatalog art;
    if (assets.Exists(kArtFile)) {
        if (auto j = reader.Read(assets, kArtFile)) {
            std::vector<ArtCatalog::Problem> problems;
            art = ArtCatalog::FromJson(*j, problems);
            art.LoadModels(assets, problems);
            for (const auto& [pointer, message] : problems)
                sink.Add({kArtFile, pointer}, message);
        }
        // Names are checked on the parsed nodes, once per file, so a template placed in many trees
        // does not repeat its errors.
        if (art.loaded()) {
            ArtReferences names(art, sink);
            for (const auto& [path, node] : files)
                names.Check(node);
            for (const auto& n : sceneRoots)
                names.Check(n);
        }
    }

    TemplateExpander expander(files, unloadable, sink);
    std::map<std::string, const ExpandedObject*> expanded;
    for (const auto& [path, node] : files) {
        // expanded points into the expander's results, so the expander has to outlive the checks
        // below. A null entry means the path is known but its tree is not fit to check.
        const auto& r = expander.File(path);
        expanded[path] = r.complete ? &r.root : nullptr;
    }
    // Named, so references to them resolve; their own content is checked when they are read.
    for (const std::string& path : unread)
        expanded[path] = nullptr;
    // One flag serves all the roots: a single incomplete root keeps the whole scene from being
    // checked.
    bool sceneComplete = true;
    std::vector<ExpandedObject> scene;
    for (const auto& n : sceneRoots)
        scene.push_back(expander.SceneRoot(n, sceneComplete));

    // A tree that misses a part could only report follow-on problems. Each spawn is indexed
    // once for both checks.
    TreeValidator validator(expanded, unloadable, sink);
    ContentRules rules(expanded, sink);
    for (const auto& [path, r] : expanded)
        if (r) {
            const TreeIndex t = validator.Index(path, {r}, false);
            validator.Check(t);
            rules.Check(path, t);
        }
    if (sceneComplete) {
        // The pointers are taken only once scene is full, because a growing vector moves its
        // elements.
        std::vector<const ExpandedObject*> roots;
        for (const auto& r : scene)
            roots.push_back(&r);
        // The roots are indexed together, so references between them can be looked up and their
        // colliders count towards one spawn.
        const TreeIndex t = validator.Index(kSceneFile, roots, true);
        validator.Check(t);
        rules.Check(kSceneFile, t);
    }

    // Warnings are handed over before the test for errors, so a failed load delivers them too.
    if (warnings) {
        std::vector<DataError> found = sink.warnings();
        // Only the file is compared, and entries of one file keep the order they were found in:
        // b1, a1, b2 becomes a1, b1, b2.
        std::stable_sort(found.begin(), found.end(),
                         [](const DataError& a, const DataError& b) { return a.file < b.file; });
        warnings->insert(warnings->end(), found.begin(), found.end());
    }
    if (!sink.empty()) {
        std::vector<DataError> found = sink.errors();
        std::stable_sort(found.begin(), found.end(),
                         [](const DataError& a, const DataError& b) { return a.file < b.file; });
        errors.insert(errors.end(), found.begin(), found.end());
        return false;
    }
    // The first change to out. It stays below the return for errors, which is what leaves the
    // library untouched by a failed load.
    for (const auto& [path, r] : expanded) {
        auto t = std::make_unique<Template>();
        t->path = path;
        if (unread.count(path))
            t->unread = true;
        else
            t->roots.push_back(expander.Take(path).TakeDesc());
        out.Add(std::move(t));
    }
    out.SetArt(std::move(art));
    if (hasScene) {
        auto t = std::make_unique<Template>();
        t->path = kSceneFile;
        for (auto& r : scene)
            t->roots.push_back(r.TakeDesc());
        out.Add(std::move(t));
    }
    // Comes last because it moves files and unread away: the expander was built on files, and the
    // loop above still asks unread.
    if (levelsLater)
        out.SetSource(std::make_unique<LevelSource>(std::move(levelsLater), std::move(files),
                                                    std::move(unread), out));
    return true;
}

int ValidateFolder(const std::string& assetsDir, std::ostream& out) {
    TemplateLibrary library;
    std::vector<DataError> errors, warnings;
    if (ContentLoader().LoadAll(assetsDir, library, errors, &warnings)) {
        int templates = 0, levels = 0;
        bool scene = false;
        for (const auto& [path, t] : library.all()) {
            // The scene is stored under its own file name. The search from position 0 matches only
            // a leading "levels/", so "templates/levels/a.json" counts as a template.
            if (path == kSceneFile)
                scene = true;
            else if (path.rfind("levels/", 0) == 0)
                ++levels;
            else
                ++templates;
        }
        // The game starts from the scene: without one it stops at once.
        if (!scene)
            errors.push_back(
                {kSceneFile, "",
                 library.all().empty()
                     ? "the assets folder holds nothing to play: no scene.json, no templates, "
                       "no levels"
                     : "the assets folder has no scene: the game starts from scene.json"});
        // Tested again because a folder without a scene can load without errors and gets its
        // problem only just above. It then falls through to the listing that returns 2.
        if (errors.empty()) {
            for (const auto& w : warnings)
                out << w.ToString() << "\n";
            out << "ok: " << assetsDir << ": scene.json, " << templates
                << (templates == 1 ? " template, " : " templates, ") << levels
                << (levels == 1 ? " level" : " levels");
            if (!warnings.empty())
                out << ", " << warnings.size() << (warnings.size() == 1 ? " warning" : " warnings");
            out << "\n";
            return 0;
        }
    }
    for (const auto& w : warnings)
        out << w.ToString() << "\n";
    for (const auto& e : errors)
        out << e.ToString() << "\n";
    out << errors.size() << (errors.size() == 1 ? " problem" : " problems") << " in " << assetsDir
        << "\n";
    return 2;
}

}  // namespace cf
