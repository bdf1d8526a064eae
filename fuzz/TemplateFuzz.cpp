// A level file as the content loader reads it: the input is the one level of an assets folder
// that also holds the shipped templates it names (and the ones those name), loaded, expanded
// and validated by ContentLoader. What passes must spawn. The other templates are left out only
// because reading and checking all of them for every input would leave little time to fuzz;
// nothing in them depends on a level.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "content/ComponentCatalog.h"
#include "content/ContentLoader.h"
#include "platform/Engine.h"

using namespace cf;

namespace {

namespace fs = std::filesystem;

const char* const kLevel = "levels/fuzz.json";

class Assets {
  public:
    Assets() {
        const fs::path shipped(CROWDFORGE_FUZZ_ASSETS);
        for (const auto& e : fs::recursive_directory_iterator(shipped / "templates"))
            if (e.is_regular_file() && e.path().extension() == ".json")
                templates_[e.path().lexically_relative(shipped).generic_string()] =
                    fuzz::ReadFile(e.path().string());
        fs::create_directories(fs::path(folder.str()) / "levels");
        RegisterAllComponents();
    }

    // Lays out the folder for one input: the level and the shipped templates it reaches.
    void Prepare(const std::string& level) {
        std::set<std::string> wanted;
        std::vector<const std::string*> texts{&level};
        while (!texts.empty()) {
            const std::string& text = *texts.back();
            texts.pop_back();
            for (size_t at = text.find("templates/"); at != std::string::npos;
                 at = text.find("templates/", at + 1)) {
                const size_t end = text.find(".json", at);
                if (end == std::string::npos)
                    break;
                auto it = templates_.find(text.substr(at, end + 5 - at));
                if (it != templates_.end() && wanted.insert(it->first).second)
                    texts.push_back(&it->second);
            }
        }
        for (auto it = present_.begin(); it != present_.end();)
            if (!wanted.count(*it)) {
                fs::remove(folder / *it);
                it = present_.erase(it);
            } else {
                ++it;
            }
        for (const auto& path : wanted)
            if (present_.insert(path).second)
                fuzz::WriteFile(folder / path, templates_.at(path));
        fuzz::WriteFile(folder / kLevel, level);
    }

    fuzz::ScratchFolder folder{"templates"};

  private:
    std::map<std::string, std::string> templates_;  // shipped path -> text
    std::set<std::string> present_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Assets assets;
    const std::string input(reinterpret_cast<const char*>(data), size);
    assets.Prepare(input);

    Engine engine;
    engine.log.SetEcho(false);
    std::vector<DataError> errors;
    const bool ok = ContentLoader().LoadAll(assets.folder.str(), engine.templates, errors);
    if (!ok) {
        fuzz::Require(!errors.empty(), "a rejected folder gave no reason");
        fuzz::Require(engine.templates.all().empty(), "a rejected folder reached the library");
        for (const auto& e : errors)
            fuzz::Require(!e.file.empty() && !e.message.empty(),
                          "a problem without a file or message: " + e.ToString());
        return 0;
    }
    fuzz::Require(errors.empty(), "an accepted folder reported problems");
    const Template* level = engine.templates.Find(kLevel);
    fuzz::Require(level != nullptr, "an accepted level is not in the library");
    // Validated data spawns, and its first frame runs, without a scene around it.
    engine.scene.Spawn(*level);
    engine.Frame(1.0 / 60.0);
    return 0;
}
