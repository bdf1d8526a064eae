/*
 * Reads a script of one command a line, checks the whole of it, and then plays it on a game. One
 * table holds each command's name, argument counts, help, check and action, and parsing, running
 * and the generated documentation all work from it. Parse has to succeed before Run, which walks
 * the stored text a second time and converts the arguments without testing them again. A script
 * whose first command is "recording" is a replay, held to stricter rules on which commands it has
 * and where its checks fall; its head is gathered into start_. During a run a Runner carries the
 * game, the input router and the output, and a command either notes a refusal in the trace and
 * goes on, or stops the run with an error.
 */
#include "HeadlessScript.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string_view>

#include "Game.h"
#include "SceneDump.h"
#include "core/GameManager.h"
#include "core/GameUI.h"
#include "merge/GridSetting.h"
#include "merge/MergeSetting.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/InputRouter.h"
#include "platform/Joystick.h"
#include "platform/ScenePath.h"
#include "platform/SessionRecorder.h"
#include "platform/StateDigest.h"
#include "platform/Storage.h"
#include "platform/gles/PngFile.h"
#include "platform/sdl/WindowApp.h"

namespace cf {

namespace {

using Json = nlohmann::ordered_json;
using Command = HeadlessScript::Command;
// The frame length of tap and wait, and of frames when no DT is given.
constexpr double kFrame = 1.0 / 60.0;

// The whole text has to be the number: "12x" parses as 12 but leaves the end pointer at the x, so
// it is refused. A value too large for long long, a leading plus sign and an empty string fail
// through the error code.
bool ToInt(const std::string& s, long long& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// Finite numbers only: a NaN or infinite pointer position would carry into every object the
// drag moves.
bool ToDouble(const std::string& s, double& out) {
    // stod throws on text that is no number and on a number out of range, and both become a plain
    // false. It also stops quietly at the first character it cannot use, so the count has to reach
    // the end: "1.5x" uses 3 of its 4 characters and is refused.
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool ToFloat(const std::string& s, float& out) {
    double d = 0;
    // The bound lies a little under the largest float, about 3.4e38, so stof is not handed a
    // number too big for it, on which it would throw.
    if (!ToDouble(s, d) || std::fabs(d) > 3.0e38)
        return false;
    out = std::stof(s);
    return std::isfinite(out);
}

// True when all count arguments starting at from are there and are finite floats; one past the end
// of the list counts as a failure. The parse-time checks use it so that Num can convert without
// testing.
bool Floats(const Command& c, size_t from, size_t count) {
    float f = 0;
    for (size_t i = from; i < from + count; ++i)
        if (i >= c.args.size() || !ToFloat(c.args[i], f))
            return false;
    return true;
}

// Needs an index and a text that Floats has accepted: stof throws on anything that is not a
// number.
float Num(const Command& c, size_t i) {
    return std::stof(c.args[i]);
}

// The words before the last n: a path with spaces in its names.
std::string Leading(const Command& c, size_t n) {
    std::string out;
    // Written as i + n rather than size - n, which would wrap round to a huge number when there
    // are fewer than n words. With the arguments "Left", "Stick", "0.5", "1" and n = 2, the result
    // is "Left Stick". Several spaces between two words come back as one.
    for (size_t i = 0; i + n < c.args.size(); ++i)
        out += (i ? " " : "") + c.args[i];
    return out;
}

bool WriteOut(const std::string& file, const std::string& text, bool newline, std::ostream& out,
              std::string& error) {
    if (file.empty()) {
        out << text;
        if (newline)
            out << '\n';
        return true;
    }
    // Binary, so that line ends and raw file bytes are written as they are on platforms that would
    // otherwise translate them. A file already there is overwritten.
    std::ofstream f(file, std::ios::binary);
    f << text;
    if (newline)
        f << '\n';
    // A failed open puts the stream in its fail state too, so this one test also covers a path
    // that could not be opened.
    if (!f) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

// Two dots are refused wherever they stand, so a name such as a..b.json is turned down along with
// a real step to the parent folder. The empty test comes first because p[0] is read last.
bool SafeDataPath(const std::string& p) {
    return !p.empty() && p.find("..") == std::string::npos && p[0] != '/';
}

// A file of a recording's head: relative, every part a plain name, no byte a file name of
// ours never has, and one the game reads back.
bool RecordableDataPath(const std::string& p) {
    if (p.empty() || p.size() > 1024 || p.front() == '/' || p.back() == '/')
        return false;
    for (const unsigned char ch : p)
        if (ch < 0x20 || ch == 0x7f || ch == '\\')
            return false;
    // Walks the parts between slashes. For "data/a.json" the parts are 0 to 4 and 5 to 11, then
    // from becomes 12, past the size of 11, and the loop ends. A missing slash is clipped to the
    // size, so the last part is checked like the others, and a double slash shows up as an empty
    // part and is refused.
    for (size_t from = 0; from <= p.size();) {
        const size_t to = std::min(p.find('/', from), p.size());
        const std::string part = p.substr(from, to - from);
        if (part.empty() || part == "." || part == "..")
            return false;
        from = to + 1;
    }
    return StateDigest::ReadBack(p);
}

// What the commands run with.
struct Runner {
    // The game, the stream and the error list are held by reference and have to outlive the
    // runner. The router belongs to the game, not to the runner, so its state carries over from
    // one run to the next.
    Game& game;
    Engine& e;
    std::ostream& out;
    std::vector<std::string>& errors;
    InputRouter& router;
    // Empty until the first shot command asks for it, then kept for the later ones.
    std::unique_ptr<ShotRenderer> shots;
    std::string shotsRefused;  // remembered, not retried on every shot

    // A recording's checks: the state digest kept as the recorder keeps it, frame by frame.
    std::optional<StateDigest::Spread> digest;
    StateDigest::Parts checked;  // the last round's parts
    // The frame that checked was taken at. A check compares it with its own frame, because checked
    // keeps its old contents on the frames between two rounds.
    std::uint64_t checkedAt = 0;

    // The digest is kept only when the script has a check command, so other runs do no digest
    // work. It is made before the first command runs, so it counts frames from the start of the
    // run.
    Runner(Game& g, std::ostream& o, std::vector<std::string>& errs, bool checks)
        : game(g), e(g.engine()), out(o), errors(errs), router(g.router()) {
        if (checks)
            digest.emplace(SessionRecorder::kCheckEvery);
    }

    // The commands run their frames through here and not on the game directly. The router has its
    // turn before the step, so that the input is ready for it, and the digest comes after, when
    // the frame's changes are made. A frame run past this method would be missing from the
    // digest's count.
    void Frame(double seconds) {
        router.BeforeFrame();
        game.Frame(seconds);
        if (digest)
            if (auto parts = digest->Step(e)) {
                checked = std::move(*parts);
                checkedAt = e.time.frame;
            }
    }
    // Returns false so that a command can end with "return r.Fail(...)", which both records the
    // message with its line and stops the run.
    bool Fail(const Command& c, const std::string& message) {
        errors.push_back(fmt::format("line {}: {}", c.line, message));
        return false;
    }
};

// The phase a wait names, as the game is in it now.
bool InPhase(const std::string& phase) {
    // Without a game manager no phase holds, so a wait simply goes on running frames until its
    // limit.
    const GameManager* gm = GameManager::Instance();
    if (!gm)
        return false;
    // Three phases are read straight from the manager's flags. Any other word falls through to the
    // battle test below, which relies on wait's own check to let no unknown phase name in.
    if (phase == "runner")
        return gm->isRunnerPart;
    if (phase == "merge")
        return gm->isMergePart;
    if (phase == "park")
        return gm->isIdlePart;
    // The battle: the fight began (the grids are put away) and the level is still on.
    for (const MergeSetting* m : Engine::Current().scene.FindAll<MergeSetting>())
        if (const GridSetting* grid = m->PlayerGridSetting.get();
            grid && !grid->gameObject().activeSelf() && !gm->isMergePart && !gm->isRunnerPart &&
            !gm->isIdlePart)
            return true;
    return false;
}

// One row of the command table. The argument counts leave out the command's name. A null check
// means that the right number of arguments is enough; a null run is allowed only with start set,
// because Run skips those rows and calls run on the others.
struct CommandEntry {
    const char* name;
    int minArgs, maxArgs;
    const char* usage;
    const char* help;
    // Checks the arguments: empty, or what is wrong.
    std::function<std::string(const Command&)> check;
    // Runs the command: false stops the run (the message is in the runner's errors).
    std::function<bool(Runner&, const Command&)> run;
    bool start = false;  // read before the game is made (a recording's head)
};

// Gives the result in the form the table's checks use: empty for good arguments, otherwise the
// message that Parse puts behind the line number.
std::string NeedFloats(const Command& c, size_t from, size_t count, const char* usage) {
    return Floats(c, from, count) ? "" : fmt::format("expected finite numbers: {}", usage);
}

// Built once, on the first call, and never changed, so pointers to its rows and their texts stay
// valid. The order of the rows is the order of the generated documentation.
const std::vector<CommandEntry>& CommandTable() {
    static const std::vector<CommandEntry> table{
        {"frames", 1, 2, "frames N [DT]",
         "runs N frames, each of DT seconds (default 1/60; recordings give the window's own)",
         [](const Command& c) -> std::string {
             long long n = 0;
             double dt = 0;
             // These limits are what lets the action below use stoll and stod without a test of
             // its own. 0 frames is a valid command that does nothing, and a DT of 0 is allowed
             // too.
             if (!ToInt(c.args[0], n) || n < 0 || n > 100'000'000)
                 return "frames takes a whole number of frames, 0 or more";
             if (c.args.size() > 1 && (!ToDouble(c.args[1], dt) || dt < 0 || dt > 10))
                 return "a frame lasts 0 to 10 seconds";
             return "";
         },
         [](Runner& r, const Command& c) {
             const long long n = std::stoll(c.args[0]);
             const double dt = c.args.size() > 1 ? std::stod(c.args[1]) : kFrame;
             for (long long i = 0; i < n; ++i)
                 r.Frame(dt);
             return true;
         }},
        {"press", 2, 2, "press X Y",
         "the mouse button goes down at (X, Y) and the input router decides whose it is: a HUD "
         "button's (pressed at once), else the pointer's, seen by the next frame (in the lower "
         "part of the screen it also starts the floating stick)",
         [](const Command& c) { return NeedFloats(c, 0, 2, "press X Y"); },
         [](Runner& r, const Command& c) {
             r.router.MouseDown(Vec2(Num(c, 0), Num(c, 1)));
             return true;
         }},
        {"move", 2, 2, "move X Y", "the mouse moves to (X, Y)",
         [](const Command& c) { return NeedFloats(c, 0, 2, "move X Y"); },
         [](Runner& r, const Command& c) {
             r.router.MouseMove(Vec2(Num(c, 0), Num(c, 1)));
             return true;
         }},
        {"release", 2, 2, "release X Y", "the mouse button goes up at (X, Y)",
         [](const Command& c) { return NeedFloats(c, 0, 2, "release X Y"); },
         [](Runner& r, const Command& c) {
             r.router.MouseUp(Vec2(Num(c, 0), Num(c, 1)));
             return true;
         }},
        {"tap", 2, 2, "tap X Y", "press, one frame, release, one frame",
         [](const Command& c) { return NeedFloats(c, 0, 2, "tap X Y"); },
         [](Runner& r, const Command& c) {
             // The press and the release each get a frame of their own, so the game steps once
             // with the pointer down before it goes up.
             const Vec2 at(Num(c, 0), Num(c, 1));
             r.router.MouseDown(at);
             r.Frame(kFrame);
             r.router.MouseUp(at);
             r.Frame(kFrame);
             return true;
         }},
        {"touch", 4, 4, "touch down|move|up FINGER X Y",
         "a finger (a whole number naming it) touches, moves or lifts at (X, Y); the first "
         "finger down is the primary pointer until it lifts, and the mouse waits meanwhile",
         [](const Command& c) -> std::string {
             long long id = 0;
             // Checked here so that the action can treat whatever is neither down nor move as up.
             // The finger's number may be negative; it only has to be whole.
             if (c.args[0] != "down" && c.args[0] != "move" && c.args[0] != "up")
                 return "expected: touch down|move|up FINGER X Y";
             if (!ToInt(c.args[1], id))
                 return "a finger is named by a whole number";
             return NeedFloats(c, 2, 2, "touch down|move|up FINGER X Y");
         },
         [](Runner& r, const Command& c) {
             const auto id = static_cast<std::int64_t>(std::stoll(c.args[1]));
             const Vec2 at(Num(c, 2), Num(c, 3));
             if (c.args[0] == "down")
                 r.router.FingerDown(id, at);
             else if (c.args[0] == "move")
                 r.router.FingerMove(id, at);
             else
                 r.router.FingerUp(id, at);
             return true;
         }},
        {"key", 2, 2, "key left|right|up|down|a|d|w|s down|up",
         "an arrow key (or W, A, S, D by position) goes down or up; held keys steer the HUD "
         "joystick as the window's do",
         [](const Command& c) -> std::string {
             static const std::vector<std::string> keys{"left", "right", "up", "down",
                                                        "a",    "d",     "w",  "s"};
             if (std::find(keys.begin(), keys.end(), c.args[0]) == keys.end() ||
                 (c.args[1] != "down" && c.args[1] != "up"))
                 return "expected: key left|right|up|down|a|d|w|s down|up";
             return "";
         },
         [](Runner& r, const Command& c) {
             // The position in this list is cast to InputRouter::Key, so the order has to be that
             // of the enum: "a" gives 4. The list in the check above needs the same names, because
             // a name accepted there and absent here would give 8, one past the last key.
             static const std::vector<std::string> keys{"left", "right", "up", "down",
                                                        "a",    "d",     "w",  "s"};
             const auto at = std::find(keys.begin(), keys.end(), c.args[0]) - keys.begin();
             r.router.SetKey(static_cast<InputRouter::Key>(at), c.args[1] == "down");
             return true;
         }},
        {"button", 1, 1, "button N",
         "presses HUD button N (0 start, 1 restart, 2 next, 3 fight) as a player's tap on it "
         "would; a hidden button cannot be pressed and the trace says `button_refused`",
         [](const Command& c) -> std::string {
             // Only the form of the index is checked at parse time. Whether such a button exists
             // depends on the HUD at that moment, so an index that is too large is refused in the
             // trace during the run instead.
             long long i = 0;
             return ToInt(c.args[0], i) && i >= 0 ? "" : "button takes an index, 0 or more";
         },
         [](Runner& r, const Command& c) {
             const size_t index = static_cast<size_t>(std::stoll(c.args[0]));
             // No HUD, an index past the list, an empty entry and an object without a Button
             // component all end in a null button, which the trace calls "no such button". The
             // reason "hidden" is given for a button that exists and that the router would not
             // press.
             GameUI* ui = GameUI::Instance();
             GameObject* target =
                 (ui && index < ui->Buttons.size()) ? ui->Buttons[index].get() : nullptr;
             Button* button = target ? target->GetComponent<Button>() : nullptr;
             // A player cannot press what is not on screen; the script is told, the run goes on.
             if (!button || !r.router.PressButton(*button))
                 r.e.trace.Emit(
                     "button_refused",
                     {{"index", index}, {"reason", button ? "hidden" : "no such button"}});
             return true;
         }},
        {"joystick", 2, 2, "joystick H V",
         "sets the on-screen joystick's axes (each clamped to −1..1) until changed",
         [](const Command& c) { return NeedFloats(c, 0, 2, "joystick H V"); },
         [](Runner& r, const Command& c) {
             // These axes go through the router, while the axes command further down sets them on
             // the engine's input directly and finds its joystick by scene path.
             GameUI* ui = GameUI::Instance();
             if (ui && ui->Joystick)
                 r.router.SetAxes(*ui->Joystick, Num(c, 0), Num(c, 1));
             else
                 r.e.trace.Emit("joystick_refused", {{"reason", "no joystick"}});
             return true;
         }},
        {"pointer", 3, 3, "pointer press|move|release X Y",
         "the game's pointer as the router handed it on (recordings write these): no HUD "
         "button or stick sees it",
         [](const Command& c) -> std::string {
             if (c.args[0] != "press" && c.args[0] != "move" && c.args[0] != "release")
                 return "expected: pointer press|move|release X Y";
             return NeedFloats(c, 1, 2, "pointer press|move|release X Y");
         },
         [](Runner& r, const Command& c) {
             // Fed to the engine's input and not to the router, which had already decided whose
             // press it was. Sent through the router again, a press could be taken by a HUD button
             // or start the floating stick.
             const Vec2 at(Num(c, 1), Num(c, 2));
             if (c.args[0] == "press")
                 r.e.input.FeedPress(at);
             else if (c.args[0] == "move")
                 r.e.input.FeedMove(at);
             else
                 r.e.input.FeedRelease(at);
             return true;
         }},
        {"click", 1, 1000, "click PATH",
         "presses the HUD button of the object at PATH (a scene path, below); one that is "
         "missing or cannot be pressed gives `click_refused`",
         nullptr,
         [](Runner& r, const Command& c) {
             // The path is the untouched rest of the line, so spaces inside object names survive
             // exactly as typed. That is why the command accepts many arguments although it takes
             // one path.
             GameObject* o = ScenePath::Find(r.e.scene, c.rest);
             Button* b = o ? o->GetComponent<Button>() : nullptr;
             if (!b || !r.e.input.Click(*b))
                 r.e.trace.Emit("click_refused", {{"path", c.rest}});
             return true;
         }},
        {"axes", 3, 1000, "axes PATH H V",
         "sets the axes of the joystick of the object at PATH; a missing one gives "
         "`axes_refused`",
         [](const Command& c) { return NeedFloats(c, c.args.size() - 2, 2, "axes PATH H V"); },
         [](Runner& r, const Command& c) {
             // The two numbers are counted from the end because the path may have spaces in it.
             // "axes HUD/Left Stick 0.5 -1" has 4 arguments: the path is the first two, H is at
             // index 2 and V at index 3. The minimum of 3 arguments keeps n - 2 from wrapping
             // round and leaves at least one word for the path.
             const std::string path = Leading(c, 2);
             GameObject* o = ScenePath::Find(r.e.scene, path);
             Joystick* j = o ? o->GetComponent<Joystick>() : nullptr;
             const size_t n = c.args.size();
             if (j)
                 r.e.input.SetAxes(*j, Num(c, n - 2), Num(c, n - 1));
             else
                 r.e.trace.Emit("axes_refused", {{"path", path}});
             return true;
         }},
        {"pause", 0, 0, "pause", "the app is paused", nullptr,
         [](Runner& r, const Command&) {
             r.router.SetPaused(true);
             return true;
         }},
        {"resume", 0, 0, "resume", "the app is resumed", nullptr,
         [](Runner& r, const Command&) {
             r.router.SetPaused(false);
             return true;
         }},
        {"focus", 1, 1, "focus on|off", "the app gains or loses focus",
         [](const Command& c) -> std::string {
             return c.args[0] == "on" || c.args[0] == "off" ? "" : "expected: focus on|off";
         },
         [](Runner& r, const Command& c) {
             r.router.SetFocus(c.args[0] == "on");
             return true;
         }},
        {"screen", 2, 2, "screen W H",
         "the screen is W × H pixels from now on (a window's size, in recordings)",
         [](const Command& c) -> std::string {
             long long w = 0, h = 0;
             // The size is tested only after both numbers have parsed, so a word that is no number
             // gets the usage message and not a verdict on a width or height of 0.
             return ToInt(c.args[0], w) && ToInt(c.args[1], h) &&
                            HeadlessScript::ScreenSizeAllowed(w, h)
                        ? ""
                        : fmt::format("expected: screen W H, each 1 to {} and {} pixels at most",
                                      HeadlessScript::kMaxScreenSide,
                                      HeadlessScript::kMaxScreenPixels);
         },
         [](Runner& r, const Command& c) {
             r.e.screen.width = static_cast<int>(std::stoll(c.args[0]));
             r.e.screen.height = static_cast<int>(std::stoll(c.args[1]));
             return true;
         }},
        {"debug", 1, 1000, "debug TEXT",
         "types TEXT into the debug panel's level field; without a panel the trace says "
         "`debug_refused`. The panel's buttons are pressed with `call CheatPanel ChangeLvl` "
         "(jump to the typed level) and `call CheatPanel AddCoins` (+100 money)",
         nullptr,
         [](Runner& r, const Command& c) {
             // The hook may be unset, and calling an empty one would throw. The note has the same
             // form as the script line, "debug" and then the text, and is made before the panel
             // reacts.
             if (r.e.debugPanelInput) {
                 r.e.input.Note("debug " + c.rest);
                 r.e.debugPanelInput(c.rest);
             } else {
                 r.e.trace.Emit("debug_refused", {{"reason", "no debug panel"}, {"text", c.rest}});
             }
             return true;
         }},
        {"call", 2, 1000, "call TYPE METHOD [ARG]",
         "calls a public operation by name on the first active behaviour of that type, as a "
         "scene event or a HUD binding would (for example `call GameCore GameOver true`, "
         "`call GameUI AddCoins 50`, `call GameCamera ShakerCamera 1 2 3 4`); ARG is the rest "
         "of the line; a missing behaviour or method gives `call_refused` in the trace, with "
         "`behaviour` and `method`",
         nullptr,
         [](Runner& r, const Command& c) {
             Behaviour* target = nullptr;
             // Several behaviours may share the type name; the first one FindAll lists gets the
             // call and the others are left alone.
             for (Behaviour* b : r.e.scene.FindAll<Behaviour>())
                 if (b->TypeName() == c.args[0]) {
                     target = b;
                     break;
                 }
             std::string arg;
             if (c.args.size() > 2) {
                 // Cuts ARG out of the raw line so that its inner spacing is kept. In "GameUI
                 // AddCoins 50" the search starts at 6, finds the method at 7, skips its 8 letters
                 // to 15 and takes the text from 16, "50". Starting past the type name matters
                 // when the method's name also occurs inside it. The third argument ensures there
                 // is something to find after the method.
                 const size_t at = c.rest.find(c.args[1], c.args[0].size());
                 arg = c.rest.substr(c.rest.find_first_not_of(" \t", at + c.args[1].size()));
             }
             // Noted before the call, so it comes ahead of the call's own effects, and also when
             // the behaviour turns out not to have the method.
             if (target)
                 r.e.input.Note("call " + c.rest);
             if (!target || !target->CallMethod(c.args[1], arg))
                 r.e.trace.Emit("call_refused", {{"behaviour", c.args[0]}, {"method", c.args[1]}});
             return true;
         }},
        {"wait", 3, 5, "wait until CONDITION [max FRAMES]",
         "runs frames of 1/60 s until CONDITION holds, at most FRAMES (default 36000): "
         "`phase runner|merge|battle|park`, or `active PATH` (the object at that scene path is "
         "active); one that never comes stops the run with status 1",
         [](const Command& c) -> std::string {
             const char* usage =
                 "expected: wait until phase runner|merge|battle|park [max N] | "
                 "wait until active PATH [max N]";
             if (c.args[0] != "until")
                 return usage;
             // n becomes the number of arguments that belong to the condition. "until phase merge
             // max 600" has 5 arguments; the last two are the limit, which leaves 3. The tests
             // below then look at the condition alone, with or without a limit.
             size_t n = c.args.size();
             long long most = 0;
             if (n >= 4 && c.args[n - 2] == "max") {
                 if (!ToInt(c.args[n - 1], most) || most < 0 || most > 100'000'000)
                     return "max takes a whole number of frames";
                 n -= 2;
             }
             if (c.args[1] == "phase" && n == 3 &&
                 (c.args[2] == "runner" || c.args[2] == "merge" || c.args[2] == "battle" ||
                  c.args[2] == "park"))
                 return "";
             if (c.args[1] == "active" && n >= 3)
                 return "";
             return usage;
         },
         [](Runner& r, const Command& c) {
             // Has to strip the limit in the same way as the check above, or the word "max" and
             // its number would become part of the path or phase name.
             size_t n = c.args.size();
             long long most = 36000;
             if (n >= 4 && c.args[n - 2] == "max") {
                 most = std::stoll(c.args[n - 1]);
                 n -= 2;
             }
             std::string what;
             for (size_t i = 2; i < n; ++i)
                 what += (i > 2 ? " " : "") + c.args[i];
             auto holds = [&] {
                 if (c.args[1] == "phase")
                     return InPhase(what);
                 // Looked up afresh each time, because the object may appear or be destroyed while
                 // the frames run. One that does not exist counts as not active yet.
                 const GameObject* o = ScenePath::Find(r.e.scene, what);
                 return o && o->activeInHierarchy();
             };
             long long waited = 0;
             // The condition is tested before the first frame, so one that already holds costs no
             // frames and is traced with 0.
             while (!holds()) {
                 // Compares before it counts. With a limit of 2 the condition is tested three
                 // times, with a frame after the first and second test, and the third failure
                 // stops the run. A limit of 0 tests once and runs nothing. On success waited is
                 // the number of frames run.
                 if (waited++ >= most)
                     return r.Fail(c, fmt::format("waited {} frames, and still not {} {}", most,
                                                  c.args[1], what));
                 r.Frame(kFrame);
             }
             r.e.trace.Emit("waited", {{"until", c.args[1] + " " + what}, {"frames", waited}});
             return true;
         }},
        {"note", 1, 1000, "note TEXT", "writes a marker into the trace", nullptr,
         [](Runner& r, const Command& c) {
             r.e.trace.Emit("note", {{"text", c.rest}});
             return true;
         }},
        {"dump", 1, 4, "dump scene [FILE] | dump file PATH [--raw] [FILE]",
         "writes the scene dump (below) as one line of JSON, or `{\"path\", \"exists\", "
         "\"json\"` or `\"text\"}` for a file of the data folder (PATH relative to it, for "
         "example `data/USER_DATA.json`), or with `--raw` the file's exact bytes (nothing for "
         "a missing file), to FILE or else standard output",
         [](const Command& c) -> std::string {
             const size_t n = c.args.size();
             if (c.args[0] == "scene")
                 return n <= 2 ? "" : "expected: dump scene [FILE]";
             if (c.args[0] != "file")
                 return "expected: dump scene [FILE] | dump file PATH [--raw] [FILE]";
             // With 3 arguments the third may be either --raw or the output file, so both are
             // accepted. With 4 there is room for both, and then --raw has to come first.
             if (n < 2 || (n == 4 && c.args[2] != "--raw"))
                 return "expected: dump file PATH [--raw] [FILE]";
             if (!SafeDataPath(c.args[1]))
                 return "dump file takes a path inside the data folder";
             return "";
         },
         [](Runner& r, const Command& c) {
             std::string text, file, error;
             bool newline = true;
             if (c.args[0] == "scene") {
                 text = SceneDump::Dump(r.e.scene).dump();
                 file = c.args.size() > 1 ? c.args[1] : "";
             } else {
                 const bool raw = c.args.size() > 2 && c.args[2] == "--raw";
                 // The output file is the last argument only if one is left over after --raw.
                 // "file a.json --raw" has 3 arguments, not more than 3, and goes to standard
                 // output; "file a.json --raw out.bin" has 4 and goes to out.bin.
                 file = c.args.size() > (raw ? 3u : 2u) ? c.args.back() : "";
                 const auto content =
                     r.e.storage.ReadText(r.e.storage.dataFolder() + "/" + c.args[1]);
                 // Raw output has no line end added, since that would be a byte the file does not
                 // have. A missing file and an empty one look the same here; without --raw the
                 // "exists" field tells them apart.
                 if (raw) {
                     text = content.value_or("");
                     newline = false;
                 } else {
                     Json j{{"path", c.args[1]}, {"exists", content.has_value()}};
                     if (content) {
                         // A file that is not valid JSON is still shown, as text. The parse is
                         // evaluated before j["json"] is touched, so when it throws no empty
                         // "json" key is left beside "text".
                         try {
                             j["json"] = Json::parse(*content);
                         } catch (const std::exception&) {
                             j["text"] = *content;
                         }
                     }
                     // The replace handler is needed because dump throws on bytes that are not
                     // valid UTF-8, and the file may hold any bytes. They come out as the
                     // replacement character; --raw is the way to get them exactly.
                     text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
                 }
             }
             if (!WriteOut(file, text, newline, r.out, error))
                 return r.Fail(c, error);
             return true;
         }},
        {"shot", 1, 1, "shot FILE",
         "renders the current frame, as the window would show it, into a PNG of the screen "
         "size (below); without a GL context nothing is written and the trace says "
         "`shot_refused`",
         nullptr,
         [](Runner& r, const Command& c) {
             if (!r.shots && r.shotsRefused.empty()) {
                 r.shots = ShotRenderer::Open(r.shotsRefused);
                 // An empty shotsRefused stands for "not tried yet". If opening fails without
                 // giving a reason, this text fills it, so the next shot does not try again and
                 // the trace has something to say.
                 if (!r.shots && r.shotsRefused.empty())
                     r.shotsRefused = "no GL context";
             }
             RgbaImage image;
             // Starts as the reason the renderer could not be opened, and is handed to Render for
             // the reason a single shot failed. A shot that cannot be rendered is only traced, and
             // the script goes on; a PNG that cannot be written stops the run.
             std::string why = r.shotsRefused;
             if (!r.shots || !r.shots->Render(r.e, image, why))
                 r.e.trace.Emit("shot_refused", {{"file", c.args[0]}, {"reason", why}});
             else if (!WritePng(c.args[0], image))
                 return r.Fail(c, "cannot write " + c.args[0]);
             else
                 r.e.trace.Emit(
                     "shot",
                     {{"file", c.args[0]}, {"width", image.width}, {"height", image.height}});
             return true;
         }},
        {"check", 2, 1000, "check FRAME {DIGESTS}",
         "recordings: the game's state digest after frame FRAME (a JSON object of parts, "
         "below); a game that differs stops the run with status 1, naming the frame and the "
         "parts that differ",
         [](const Command& c) -> std::string {
             long long f = 0;
             if (!ToInt(c.args[0], f) || f < 0)
                 return "check takes a frame number";
             try {
                 // The JSON is taken from the rest of the line and not from the arguments, because
                 // spaces in it would have split it into several words. Parsing it here means that
                 // the action can parse it again without catching anything.
                 const size_t at = c.rest.find('{');
                 if (at == std::string::npos || !Json::parse(c.rest.substr(at)).is_object())
                     return "check takes a JSON object of digests";
             } catch (const std::exception&) {
                 return "check takes a JSON object of digests";
             }
             return "";
         },
         [](Runner& r, const Command& c) {
             const auto frame = static_cast<std::uint64_t>(std::stoll(c.args[0]));
             // A frame number that is off means the replay has lost step, and comparing the
             // digests would only hide that behind a list of parts.
             if (r.e.time.frame != frame)
                 return r.Fail(c, fmt::format("the recording checks frame {} but the game is at "
                                              "frame {}",
                                              frame, r.e.time.frame));
             const Json want = Json::parse(c.rest.substr(c.rest.find('{')));
             // Guards against comparing with an earlier round: a digest is taken only on some
             // frames, and the parts in checked may be older than this frame.
             if (!r.digest || r.checkedAt != frame)
                 return r.Fail(c, fmt::format("frame {} was not digested: checks follow every "
                                              "{}th frame of a recording from its start",
                                              frame, SessionRecorder::kCheckEvery));
             const StateDigest::Parts& have = r.checked;
             // Compared in both directions, so that a part on only one side is reported too. If
             // the recording has a = "1" and b = "2" and the game has b = "3" and c = "4", the
             // list is "a (gone)", "b", "c (new)". A recorded value that is not a string counts as
             // different.
             std::vector<std::string> differ;
             for (const auto& [name, digest] : want.items())
                 if (auto it = have.find(name); it == have.end())
                     differ.push_back(name + " (gone)");
                 else if (!digest.is_string() || it->second != digest.get<std::string>())
                     differ.push_back(name);
             for (const auto& [name, digest] : have)
                 if (!want.contains(name))
                     differ.push_back(name + " (new)");
             if (!differ.empty()) {
                 std::string list;
                 for (const auto& d : differ)
                     list += (list.empty() ? "" : ", ") + d;
                 r.e.trace.Emit("check_failed", {{"checked", frame}, {"differ", differ}});
                 return r.Fail(c, fmt::format("frame {}: the game differs from the recording: {}",
                                              frame, list));
             }
             return true;
         }},
        {"recording", 1, 1, "recording 2",
         "the head of a recording (the format's version); with it the script replays a "
         "session and needs the seed below",
         [](const Command& c) -> std::string {
             // Compared as text, so "02" or "2.0" is refused as well.
             return c.args[0] == "2" ? ""
                                     : "this build replays recordings of version 2 (record "
                                       "the session again)";
         },
         nullptr, true},
        {"seed", 1, 1, "seed N", "the run's seed, as `--seed N` (which it overrides)",
         [](const Command& c) -> std::string {
             // The upper bound is the largest 32-bit unsigned value, so Parse can narrow the
             // number to the seed's type without losing any of it.
             long long s = 0;
             return ToInt(c.args[0], s) && s >= 0 && s <= 0xffffffffll
                        ? ""
                        : "seed takes a whole number, 0 to 4294967295";
         },
         nullptr, true},
        {"assets", 1, 1, "assets DIGEST",
         "the digest of the assets folder the session was recorded with; other assets are "
         "said on standard error, and the replay goes on (a changed rule then shows as a "
         "difference at the first check it changes)",
         nullptr, nullptr, true},
        {"datafile", 1, 2, "datafile PATH [BASE64]",
         "a file of the data folder as the session found it (its bytes in base64, none for an "
         "empty file): a replay starts from these files alone. PATH is relative to the data "
         "folder, without `.` or `..` parts, and names a file the game reads back (not under "
         "`events/` or `recordings/`, not a `.good`, `.tmp` or `.corrupt` copy), once",
         [](const Command& c) -> std::string {
             // Decoded here only to see that the text is valid and how many bytes it holds; Parse
             // decodes it again into the head's list of files. Without a second argument it stays
             // empty, which stands for an empty file.
             std::string bytes;
             if (!RecordableDataPath(c.args[0]))
                 return "datafile takes the path of a data file the game reads, inside the data "
                        "folder";
             if (c.args.size() > 1 && !SessionRecorder::DecodeBase64(c.args[1], bytes))
                 return "datafile: the bytes are not whole, strict base64";
             // The limit is applied to the decoded bytes, not to the base64 text, which is about a
             // third longer.
             if (bytes.size() > Storage::kMaxReadBytes)
                 return "datafile: larger than any data file the game reads";
             return "";
         },
         nullptr, true},
    };
    return table;
}

// Returns null for an unknown name. Parse reports that as an error, which is why Run can use the
// result without testing it.
const CommandEntry* FindEntry(const std::string& name) {
    for (const CommandEntry& s : CommandTable())
        if (name == s.name)
            return &s;
    return nullptr;
}

// The lines the recorder writes: the only ones a recording may hold.
bool Recorded(const std::string& name) {
    // Parse refuses any other command in a recording, and CommandsDoc fills its "in recordings"
    // column from the same list. The names have to match the command table's. The commands press,
    // touch and key are left out because a recording has the input after routing, as pointer,
    // click and axes.
    static const std::set<std::string> lines{"recording", "seed",    "assets", "datafile", "screen",
                                             "frames",    "pointer", "click",  "axes",     "pause",
                                             "resume",    "focus",   "debug",  "call",     "check"};
    return lines.count(name) > 0;
}

// Calls each(command) for every command line of text, in order, until it returns false.
template <class Each>
void ForEachCommand(const std::string& text, Each&& each) {
    constexpr const char* kSpace = " \t\v\f";
    // Counts blank lines and comments as well, so that the number in a message is the line's place
    // in the text.
    int lineNo = 0;
    for (size_t at = 0; at < text.size();) {
        // A last line without a line end is clipped to the size of the text and handled like the
        // others.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view raw(text.data() + at, end - at);
        at = end + 1;
        ++lineNo;
        // Lets text with Windows line ends parse the same; otherwise the last argument of each
        // line would end in a carriage return and fail its check.
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const size_t start = raw.find_first_not_of(kSpace);
        // A # starts a comment only as the first character that is not a space. Further along the
        // line it is part of an argument, so "note level #2" keeps it.
        if (start == std::string_view::npos || raw[start] == '#')
            continue;
        Command c;
        c.line = lineNo;
        // The first word becomes the name and each later one a new argument: "frames 2 0.5" gives
        // the name "frames" and the arguments "2" and "0.5". After the last word the search
        // returns npos, which is larger than any size and ends the loop.
        for (size_t from = start; from < raw.size();) {
            const size_t to = std::min(raw.find_first_of(kSpace, from), raw.size());
            (c.name.empty() && c.args.empty() ? c.name : c.args.emplace_back()) =
                std::string(raw.substr(from, to - from));
            from = raw.find_first_not_of(kSpace, to);
        }
        // Keeps the line's text after the name with its inner spacing and without blanks at either
        // end. For "note  two  words " the rest is "two  words" with both spaces, while the
        // arguments are just "two" and "words". Commands that take a path, free text or JSON read
        // this one.
        const size_t restStart = raw.find_first_not_of(" \t", start + c.name.size());
        if (restStart != std::string_view::npos) {
            std::string_view rest = raw.substr(restStart);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
                rest.remove_suffix(1);
            c.rest = std::string(rest);
        }
        if (!each(static_cast<const Command&>(c)))
            return;
    }
}

// Whether the first command of text is a recording's head line.
bool StartsAsRecording(const std::string& text) {
    bool recording = false;
    // Returning false after the first command ends the walk there, so a large text costs no more
    // than a small one. Text with nothing but blanks and comments leaves the answer false.
    ForEachCommand(text, [&](const Command& c) {
        recording = c.name == "recording";
        return false;
    });
    return recording;
}

// UpdateDoc searches for these two lines as exact text, so changing one here means changing it in
// the document as well.
constexpr const char* kDocBegin = "<!-- commands: generated from the command table -->";
constexpr const char* kDocEnd = "<!-- end of the commands -->";

}  // namespace

bool HeadlessScript::ScreenSizeAllowed(long long width, long long height) {
    // The sides are tested before the product, and && stops at the first failure, so a huge
    // argument is never multiplied and cannot overflow.
    return width >= 1 && height >= 1 && width <= kMaxScreenSide && height <= kMaxScreenSide &&
           width * height <= kMaxScreenPixels;
}

// Checks every line and goes on after most errors, so one pass reports as many as it can;
// returning true from the callback means "next line", not "this line was good". The state of an
// earlier parse is cleared first, so the object can be given another script.
bool HeadlessScript::Parse(std::string text, std::vector<std::string>& errors, bool recordingOnly) {
    text_ = std::move(text);
    start_ = Start{};
    parsed_ = checks_ = false;
    // The list may already hold messages from the caller. Only those added from here on decide
    // whether the parse succeeded.
    const size_t before = errors.size();
    // sawCommand marks that the first command has settled what kind of script this is. sawBody
    // marks the end of the head, and is set only by a command that passed its checks.
    bool sawCommand = false, sawBody = false;
    // framesRun is the frame the recording has reached so far, and sinceCheck the frames since its
    // last check. Both are counted only for recordings.
    long long framesRun = 0, sinceCheck = 0;
    std::map<std::string, int> fileLines;  // a head's data files, by the line giving each
    ForEachCommand(text_, [&](const Command& c) {
        auto err = [&](const std::string& m) {
            errors.push_back(fmt::format("line {}: {}", c.line, m));
        };
        // The first command alone decides whether this is a recording. When only a recording will
        // do, the parse stops here, rather than report each line of some unrelated file.
        if (!sawCommand) {
            sawCommand = true;
            start_.recording = c.name == "recording";
            if (recordingOnly && !start_.recording) {
                errors.push_back("not a recording (no recording line)");
                return false;
            }
        }
        const bool recording = start_.recording;
        const CommandEntry* s = FindEntry(c.name);
        if (!s) {
            err("unknown command \"" + c.name + "\"");
            return true;
        }
        if (recording && !Recorded(c.name)) {
            err(
                fmt::format("\"{}\" has no place in a recording: a replay holds only what the "
                            "recorder writes (its head, the input, the frames and the checks)",
                            c.name));
            return true;
        }
        const int n = static_cast<int>(c.args.size());
        // Has to come before the command's own check, because the checks index their arguments
        // without looking at how many there are.
        if (n < s->minArgs || n > s->maxArgs) {
            err(fmt::format("expected: {}", s->usage));
            return true;
        }
        if (s->check)
            if (const std::string why = s->check(c); !why.empty()) {
                err(why);
                return true;
            }
        if (recording && c.name == "frames") {
            // The check above has already accepted this number, so stoll cannot throw here.
            const long long frames = std::stoll(c.args[0]);
            if (frames > kMaxRecordedFrames) {
                err(
                    fmt::format("a recording runs at most {} frames a line (a check follows "
                                "every {}th)",
                                kMaxRecordedFrames, SessionRecorder::kCheckEvery));
                return true;
            }
            sinceCheck += frames;
            framesRun += frames;
            // The frames may be spread over several lines, so the sum counts. If kCheckEvery were
            // 60, lines of 40 and 30 frames would bring both counters to 70 after the start, and
            // the message would name frame 70 - 70 + 60 = 60 as the one left unchecked.
            if (sinceCheck > static_cast<long long>(SessionRecorder::kCheckEvery)) {
                err(fmt::format(
                    "a recording checks every {}th frame, and this line runs past "
                    "frame {} unchecked",
                    SessionRecorder::kCheckEvery,
                    framesRun - sinceCheck + static_cast<long long>(SessionRecorder::kCheckEvery)));
                return true;
            }
            if (framesRun > kMaxReplayFrames) {
                err(fmt::format("a recording runs at most {} frames", kMaxReplayFrames));
                return true;
            }
        }
        // Set for plain scripts too, not just for recordings: Run keeps the state digest only if
        // this is true, and a check without a digest fails.
        if (c.name == "check")
            checks_ = true;
        if (recording && c.name == "check") {
            const long long frame = std::stoll(c.args[0]);
            // The check has to name the frame reached by adding up the frames lines, and stand
            // exactly one interval after the last check. An early or repeated check fails on
            // sinceCheck, a wrong number on framesRun.
            if (frame != framesRun ||
                sinceCheck != static_cast<long long>(SessionRecorder::kCheckEvery)) {
                err(
                    fmt::format("a check of frame {} where the recording is at frame {}, {} "
                                "after the last check (a recording checks every {}th)",
                                frame, framesRun, sinceCheck, SessionRecorder::kCheckEvery));
                return true;
            }
            sinceCheck = 0;
        }
        // Head commands are stored here and not run later. This does not ask for a recording, so a
        // plain script may open with a seed line too. A second seed or assets line replaces the
        // first, while a second datafile line for the same path is an error.
        if (s->start) {
            if (sawBody) {
                err(c.name + " belongs to the head of a recording, before any other command");
                return true;
            }
            if (c.name == "seed") {
                start_.seed = static_cast<std::uint32_t>(std::stoll(c.args[0]));
            } else if (c.name == "assets") {
                start_.assetsDigest = c.args[0];
            } else if (c.name == "datafile") {
                // emplace leaves an existing entry as it was, so at still points to the line that
                // gave the path first, and the message can name it.
                if (const auto [at, fresh] = fileLines.emplace(c.args[0], c.line); !fresh) {
                    err(fmt::format("datafile {} is given twice (line {} gave it first)", c.args[0],
                                    at->second));
                    return true;
                }
                // Tested after the path was added, so exactly kMaxDataFiles files are accepted and
                // the next one fails. The parse then ends at once and does not go on decoding file
                // after file.
                if (fileLines.size() > kMaxDataFiles) {
                    err(fmt::format("a recording holds at most {} data files", kMaxDataFiles));
                    return false;
                }
                // The entry is made even when no bytes follow, so an empty file is listed as
                // existing and not left out.
                std::string& bytes = start_.dataFiles[c.args[0]];
                if (c.args.size() > 1)
                    SessionRecorder::DecodeBase64(c.args[1], bytes);
            }
            return true;
        }
        sawBody = true;
        return true;
    });
    if (start_.recording) {
        if (!start_.seed)
            errors.push_back("a recording needs its seed line");
        // Said only when nothing else went wrong. A faulty body line does not set sawBody, and
        // calling such a file cut short would be misleading.
        if (!sawBody && errors.size() == before)
            errors.push_back(
                "the recording ends inside its head: the file was cut short, nothing to replay");
        // A file where another needs its folder: no folder could hold both.
        for (auto it = fileLines.begin(); it != fileLines.end(); ++it) {
            const auto next = std::next(it);
            if (next != fileLines.end() && next->first.rfind(it->first + "/", 0) == 0)
                errors.push_back(fmt::format("line {}: datafile {} is also the folder of {}",
                                             it->second, it->first, next->first));
        }
    }
    parsed_ = errors.size() == before;
    return parsed_;
}

bool HeadlessScript::Run(Game& game, std::ostream& out, std::vector<std::string>& errors) {
    // Without this a script that failed its parse could reach run with an unknown command, whose
    // table entry is null, or with arguments that the conversions throw on.
    if (!parsed_) {
        errors.push_back("the script did not parse");
        return false;
    }
    // A new runner for each run, so the digest and the shot renderer start fresh.
    Runner r(game, out, errors, checks_);
    bool ok = true;
    ForEachCommand(text_, [&](const Command& c) {
        const CommandEntry* s = FindEntry(c.name);
        if (s->start)
            return true;
        // Traced before the command runs, so that whatever it emits stands after its own line in
        // the trace.
        r.e.trace.Emit("script", {{"line", c.line},
                                  {"command", c.name + (c.rest.empty() ? "" : " " + c.rest)}});
        // The result both ends the walk on a failure and becomes the result of Run. A script
        // without commands leaves it true.
        ok = s->run(r, c);
        return ok;
    });
    return ok;
}

bool HeadlessScript::ReadFile(const std::string& path, std::string& text, std::string& error,
                              bool recordingOnly) {
    text.clear();
    std::error_code ec;
    // Asked first because opening a folder as a file succeeds on some platforms and then fails on
    // reading, with a less helpful message. The error code form does not throw; a path that cannot
    // be examined goes on to the open below and is reported there.
    if (std::filesystem::is_directory(path, ec)) {
        error = "it is a folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open it";
        return false;
    }
    // Only a recording may be larger than a script, so the first chunk decides.
    std::size_t limit = recordingOnly ? kMaxReplayBytes : kMaxScriptBytes;
    std::vector<char> chunk(1 << 16);
    // The last read usually comes up short and turns the stream false although it delivered bytes,
    // hence the second test. A file of 100000 bytes gives 65536, then 34464 with the stream
    // already at its end, then 0, which ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        // Tested before the chunk is added, so an oversized file is given up without being read to
        // its end.
        if (text.size() + n > limit) {
            // Looks at the text read so far, without the chunk in hand, and raises the limit at
            // most once. The chunk is then added below as usual. After that a second overrun is an
            // error, and the limit in force picks the message.
            if (limit == kMaxScriptBytes && StartsAsRecording(text)) {
                limit = kMaxReplayBytes;
            } else {
                error = limit == kMaxScriptBytes
                            ? fmt::format("larger than {} KiB", kMaxScriptBytes >> 10)
                            : fmt::format("larger than {} MiB, more than a recording holds",
                                          kMaxReplayBytes >> 20);
                return false;
            }
        }
        text.append(chunk.data(), n);
    }
    // Tells a real read error from the normal end of the file, which also stops the loop but does
    // not set the bad state.
    if (in.bad()) {
        error = "cannot read it";
        return false;
    }
    return true;
}

std::string HeadlessScript::CommandsDoc() {
    // A bar inside a cell would end it.
    auto cell = [](std::string text) {
        // The insert moves the bar one place on, so the search has to continue two further or it
        // would find the same bar for ever. In "on|off" the bar is found at 2 and moves to 3, and
        // the next search starts at 4.
        for (size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2)
            text.insert(at, "\\");
        return text;
    };
    std::string doc = "| command | in recordings | effect |\n|---|---|---|\n";
    for (const CommandEntry& s : CommandTable())
        doc += fmt::format("| `{}` | {} | {} |\n", cell(s.usage), Recorded(s.name) ? "yes" : "",
                           cell(s.help));
    return doc;
}

// Replaces what stands between the two markers and leaves the rest of the document as it was.
// error may be null when the caller wants only the result.
bool HeadlessScript::UpdateDoc(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string doc = text.str();
    const size_t b = doc.find(kDocBegin), e = doc.find(kDocEnd);
    // A file that could not be opened, a missing marker and markers in the wrong order are all
    // refused before anything is written, so the document stays untouched.
    if (!in || b == std::string::npos || e == std::string::npos || e < b) {
        if (error)
            *error = path + ": no command list markers in it";
        return false;
    }
    // Starts behind the first marker, and the tail starts at the second, so both stay in the text
    // and the update can be repeated. Running it twice gives the same document.
    const size_t from = b + std::string(kDocBegin).size();
    doc = doc.substr(0, from) + "\n" + CommandsDoc() + doc.substr(e);
    // Opened only now, with the new text complete in memory, because opening it this way empties
    // the file.
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o << doc;
    if (!o) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

const char* HeadlessScript::BuiltIn() {
    // Goes through the same Parse and Run as any other script, so a command renamed in the table
    // has to be renamed here too. The first line is a comment and is skipped. The frames after
    // each button give the game time to react before the next command, and GameOver is called with
    // true for the loss and false for the win.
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
