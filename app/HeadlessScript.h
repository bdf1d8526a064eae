#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cf {

class Game;

// The plain-text script language of headless runs and of recorded sessions; see
// docs/headless-script.md. Each command is defined once, in a table the parser, the runner and
// the document's command list all read.
//
// A recording (a script whose first command is its `recording` line) is data a player sends,
// not a program: it may hold only the lines the recorder writes, and the limits below are ones
// no recording the recorder makes comes near, so a crafted one is refused before it runs.
class HeadlessScript {
  public:
    static constexpr std::size_t kMaxScriptBytes = 1u << 20;
    // The recorder's own limit, with room for the line that crossed it and the head.
    static constexpr std::size_t kMaxReplayBytes = (32u << 20) + (1u << 20);
    // Frames in one recorded `frames` line: a check follows every 30th frame.
    static constexpr long long kMaxRecordedFrames = 30;
    // Frames in a whole recording: 32 MiB hold about 3.5 million (each 30 carry a check of
    // some 300 bytes or more); this is a day and a half of play at 60 frames a second.
    static constexpr long long kMaxReplayFrames = 8'000'000;
    // Data files in a recording's head: the game keeps a handful.
    static constexpr std::size_t kMaxDataFiles = 256;
    // Screens: 8K UHD in either orientation fits, and a picture of one is 160 MB at most.
    static constexpr long long kMaxScreenSide = 8192;
    static constexpr long long kMaxScreenPixels = 40'000'000;
    static bool ScreenSizeAllowed(long long width, long long height);

    struct Command {
        int line = 0;
        std::string name;
        std::vector<std::string> args;
        std::string rest;  // the text after the command word, for free-text arguments
    };

    // What a recording says about where it starts, read before the game is made.
    struct Start {
        bool recording = false;
        std::optional<std::uint32_t> seed;
        std::string assetsDigest;
        std::map<std::string, std::string> dataFiles;  // path in the data folder, bytes
    };

    // Parses the whole script first, so a bad line stops the run before anything happens.
    // recordingOnly: the text must be a recording (a replay), refused otherwise.
    bool Parse(std::string text, std::vector<std::string>& errors, bool recordingOnly = false);
    // Runs the parsed commands; dumps without a file go to out. False on a runtime failure
    // (an unwritable dump file, a wait that ran out, a recording the game no longer follows),
    // with the message in errors.
    bool Run(Game& game, std::ostream& out, std::vector<std::string>& errors);

    const Start& start() const { return start_; }

    // A script file's text: at most kMaxScriptBytes, or kMaxReplayBytes for a recording (or
    // when recordingOnly). False, with why, for a folder, an unreadable or too large file.
    static bool ReadFile(const std::string& path, std::string& text, std::string& error,
                         bool recordingOnly = false);

    // The command list of docs/headless-script.md, from the table.
    static std::string CommandsDoc();
    // Rewrites that list in the document, between its markers.
    static bool UpdateDoc(const std::string& path, std::string* error);

    // The short demonstration run of the default command line.
    static const char* BuiltIn();

  private:
    // The text is kept and read again line by line as it runs: a recording of 32 MiB would
    // take ten times that as parsed commands.
    std::string text_;
    Start start_;
    bool parsed_ = false;
    bool checks_ = false;  // it has check lines: the digest is kept from the first frame
};

}  // namespace cf
