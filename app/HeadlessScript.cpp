#include "HeadlessScript.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "Game.h"
#include "SceneDump.h"
#include "core/GameUI.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/Joystick.h"
#include "platform/gles/PngFile.h"
#include "platform/sdl/WindowApp.h"

namespace cf {

namespace {

using Json = nlohmann::ordered_json;

struct Syntax {
    int minArgs, maxArgs;
    const char* usage;
};

const std::map<std::string, Syntax>& Syntaxes() {
    static const std::map<std::string, Syntax> syntaxes{
        {"frames", {1, 1, "frames N"}},
        {"press", {2, 2, "press X Y"}},
        {"move", {2, 2, "move X Y"}},
        {"release", {2, 2, "release X Y"}},
        {"tap", {2, 2, "tap X Y"}},
        {"button", {1, 1, "button N"}},
        {"joystick", {2, 2, "joystick H V"}},
        {"pause", {0, 0, "pause"}},
        {"resume", {0, 0, "resume"}},
        {"focus", {1, 1, "focus on|off"}},
        {"debug", {1, 1000, "debug TEXT"}},
        {"dump", {1, 3, "dump scene [FILE] | dump file PATH [FILE]"}},
        {"note", {1, 1000, "note TEXT"}},
        {"call", {2, 3, "call TYPE METHOD [ARG]"}},
        {"shot", {1, 1, "shot FILE"}},
    };
    return syntaxes;
}

bool ToInt(const std::string& s, long long& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Finite numbers only: a NaN or infinite pointer position would carry into every object the
// drag moves.
bool ToFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteOut(const std::string& file, const std::string& text, std::ostream& out,
              std::string& error) {
    if (file.empty()) {
        out << text << '\n';
        return true;
    }
    std::ofstream f(file, std::ios::binary);
    f << text << '\n';
    if (!f) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace

bool HeadlessScript::Parse(const std::string& text, std::vector<std::string>& errors) {
    commands_.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    const size_t before = errors.size();
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#')
            continue;
        std::istringstream words(raw.substr(start));
        Command c;
        c.line = lineNo;
        words >> c.name;
        for (std::string w; words >> w;)
            c.args.push_back(w);
        const size_t afterName = raw.find(c.name, start) + c.name.size();
        const size_t restStart = raw.find_first_not_of(" \t", afterName);
        c.rest = restStart == std::string::npos ? "" : raw.substr(restStart);
        auto err = [&](const std::string& m) {
            errors.push_back(fmt::format("line {}: {}", lineNo, m));
        };
        auto it = Syntaxes().find(c.name);
        if (it == Syntaxes().end()) {
            err("unknown command \"" + c.name + "\"");
            continue;
        }
        const Syntax& s = it->second;
        const int n = static_cast<int>(c.args.size());
        if (n < s.minArgs || n > s.maxArgs) {
            err(fmt::format("expected: {}", s.usage));
            continue;
        }
        long long iv = 0;
        float fv = 0;
        if (c.name == "frames" && (!ToInt(c.args[0], iv) || iv < 0 || iv > 100'000'000))
            err("frames takes a whole number of frames, 0 or more");
        if (c.name == "button" && (!ToInt(c.args[0], iv) || iv < 0))
            err("button takes an index, 0 or more");
        if ((c.name == "press" || c.name == "move" || c.name == "release" || c.name == "tap" ||
             c.name == "joystick") &&
            (!ToFloat(c.args[0], fv) || !ToFloat(c.args[1], fv)))
            err(fmt::format("expected finite numbers: {}", s.usage));
        if (c.name == "focus" && c.args[0] != "on" && c.args[0] != "off")
            err("expected: focus on|off");
        if (c.name == "dump") {
            if (c.args[0] == "scene" && n > 2)
                err("expected: dump scene [FILE]");
            else if (c.args[0] == "file" && n < 2)
                err("expected: dump file PATH [FILE]");
            else if (c.args[0] != "scene" && c.args[0] != "file")
                err(fmt::format("expected: {}", s.usage));
            else if (c.args[0] == "file" &&
                     (c.args[1].find("..") != std::string::npos || c.args[1][0] == '/'))
                err("dump file takes a path inside the data folder");
        }
        commands_.push_back(std::move(c));
    }
    return errors.size() == before;
}

bool HeadlessScript::Run(Game& game, std::ostream& out, std::vector<std::string>& errors) {
    Engine& e = game.engine();
    const double dt = 1.0 / 60.0;
    // Made at the first shot and kept; a refusal is remembered, not retried on every shot.
    std::unique_ptr<ShotRenderer> shots;
    std::string shotsRefused;
    for (const Command& c : commands_) {
        e.trace.Emit("script", {{"line", c.line},
                                {"command", c.name + (c.rest.empty() ? "" : " " + c.rest)}});
        auto num = [&](size_t i) { return std::stof(c.args[i]); };
        if (c.name == "frames") {
            const long long n = std::stoll(c.args[0]);
            for (long long i = 0; i < n; ++i)
                game.Frame(dt);
        } else if (c.name == "press") {
            e.input.FeedPress(Vec2(num(0), num(1)));
        } else if (c.name == "move") {
            e.input.FeedMove(Vec2(num(0), num(1)));
        } else if (c.name == "release") {
            e.input.FeedRelease(Vec2(num(0), num(1)));
        } else if (c.name == "tap") {
            e.input.FeedPress(Vec2(num(0), num(1)));
            game.Frame(dt);
            e.input.FeedRelease(Vec2(num(0), num(1)));
            game.Frame(dt);
        } else if (c.name == "button") {
            const size_t index = static_cast<size_t>(std::stoll(c.args[0]));
            GameUI* ui = GameUI::Instance();
            GameObject* target =
                (ui && index < ui->Buttons.size()) ? ui->Buttons[index].get() : nullptr;
            Button* button = target ? target->GetComponent<Button>() : nullptr;
            // A player cannot press what is not on screen; the script is told, the run goes on.
            if (!button || !button->Click())
                e.trace.Emit("button_refused",
                             {{"index", index}, {"reason", button ? "hidden" : "no such button"}});
        } else if (c.name == "joystick") {
            GameUI* ui = GameUI::Instance();
            if (ui && ui->Joystick)
                ui->Joystick->SetAxes(num(0), num(1));
            else
                e.trace.Emit("joystick_refused", {{"reason", "no joystick"}});
        } else if (c.name == "pause") {
            e.SetPaused(true);
        } else if (c.name == "resume") {
            e.SetPaused(false);
        } else if (c.name == "focus") {
            e.SetFocus(c.args[0] == "on");
        } else if (c.name == "debug") {
            if (e.debugPanelInput)
                e.debugPanelInput(c.rest);
            else
                e.trace.Emit("debug_refused", {{"reason", "no debug panel"}, {"text", c.rest}});
        } else if (c.name == "call") {
            Behaviour* target = nullptr;
            for (Behaviour* b : e.scene.FindAll<Behaviour>())
                if (b->TypeName() == c.args[0]) {
                    target = b;
                    break;
                }
            const std::string arg = c.args.size() > 2 ? c.args[2] : "";
            if (!target || !target->CallMethod(c.args[1], arg))
                e.trace.Emit("call_refused", {{"behaviour", c.args[0]}, {"method", c.args[1]}});
        } else if (c.name == "shot") {
            if (!shots && shotsRefused.empty()) {
                shots = ShotRenderer::Open(shotsRefused);
                if (!shots && shotsRefused.empty())
                    shotsRefused = "no GL context";
            }
            RgbaImage image;
            std::string why = shotsRefused;
            if (!shots || !shots->Render(e, image, why)) {
                e.trace.Emit("shot_refused", {{"file", c.args[0]}, {"reason", why}});
            } else if (!WritePng(c.args[0], image)) {
                errors.push_back(fmt::format("line {}: cannot write {}", c.line, c.args[0]));
                return false;
            } else {
                e.trace.Emit(
                    "shot",
                    {{"file", c.args[0]}, {"width", image.width}, {"height", image.height}});
            }
        } else if (c.name == "note") {
            e.trace.Emit("note", {{"text", c.rest}});
        } else if (c.name == "dump") {
            std::string error;
            std::string text;
            std::string file;
            if (c.args[0] == "scene") {
                text = SceneDump::Dump(e.scene).dump();
                file = c.args.size() > 1 ? c.args[1] : "";
            } else {
                const std::string path = e.storage.dataFolder() + "/" + c.args[1];
                auto content = e.storage.ReadText(path);
                Json j{{"path", c.args[1]}};
                if (!content) {
                    j["exists"] = false;
                } else {
                    j["exists"] = true;
                    try {
                        j["json"] = Json::parse(*content);
                    } catch (const std::exception&) {
                        j["text"] = *content;
                    }
                }
                text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
                file = c.args.size() > 2 ? c.args[2] : "";
            }
            if (!WriteOut(file, text, out, error)) {
                errors.push_back(fmt::format("line {}: {}", c.line, error));
                return false;
            }
        }
    }
    return true;
}

const char* HeadlessScript::BuiltIn() {
    return R"(# Start the first level, lose it, restart, win it, and show the profile.
frames 2
button 0
frames 30
call GameCore GameOver true
frames 2
button 1
frames 2
button 0
frames 30
call GameCore GameOver false
frames 2
dump file data/USER_DATA.json
)";
}

}  // namespace cf
