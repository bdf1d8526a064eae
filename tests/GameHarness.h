#pragma once
// The whole game on the real assets, driven by headless script text, with a fresh data folder.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Game.h"
#include "HeadlessScript.h"
#include "TestSupport.h"
#include "persistence/GameData.h"
#include "platform/Template.h"

namespace cf::test {

// A game of seed 7 on the real assets, played on a screen of this shape (the agent's tests).
inline GameOptions OptionsOnScreen(const std::string& dataDir, int width, int height,
                                   Screen::Insets insets = {}) {
    GameOptions o;
    o.assetsDir = CROWDFORGE_TEST_ASSETS;
    o.dataDir = dataDir;
    o.echoLog = false;
    o.seed = 7;
    o.screen.width = width;
    o.screen.height = height;
    o.screen.insets = insets;
    return o;
}

class GameHarness : public ::testing::Test {
  protected:
    using Json = nlohmann::ordered_json;

    std::unique_ptr<Game> Boot(const std::string& assets = CROWDFORGE_TEST_ASSETS) {
        GameOptions o;
        o.assetsDir = assets;
        o.dataDir = dir.str();
        o.echoLog = false;
        o.seed = 1;
        auto g = std::make_unique<Game>(o);
        g->engine().trace.KeepInMemory(true);
        EXPECT_TRUE(g->Boot()) << (g->errors().empty() ? "" : g->errors().front());
        return g;
    }
    std::string Run(Game& g, const std::string& script) {
        HeadlessScript s;
        std::vector<std::string> errors;
        EXPECT_TRUE(s.Parse(script, errors)) << (errors.empty() ? "" : errors.front());
        std::ostringstream out;
        EXPECT_TRUE(s.Run(g, out, errors));
        return out.str();
    }
    // Debug log lines starting with prefix, in order.
    std::vector<std::string> Logs(Game& g, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& l : g.engine().log.history())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    // Trace lines of one type, parsed.
    std::vector<Json> Traced(Game& g, const std::string& type) {
        std::vector<Json> out;
        for (const auto& l : g.engine().trace.lines()) {
            auto j = Json::parse(l);
            if (j["type"] == type)
                out.push_back(j);
        }
        return out;
    }
    // The root name of level template i: what a spawn of it is called.
    static std::string Template(int i) {
        GameData* d = GameData::Instance();
        if (!d || i < 0 || static_cast<size_t>(i) >= d->levelsPrefab.size())
            return "";
        const cf::Template* t = d->levelsPrefab[static_cast<size_t>(i)].get();
        if (!t || !Engine::Current().templates.Ready(*t))
            return "";
        return t->root().name;
    }
    Json Profile() { return Json::parse(ReadFile(dir / "data/USER_DATA.json")); }

    TempDir dir;
};

}  // namespace cf::test
