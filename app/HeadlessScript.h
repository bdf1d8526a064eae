#pragma once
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
class HeadlessScript {
  public:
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
    bool Parse(const std::string& text, std::vector<std::string>& errors);
    // Runs the parsed commands; dumps without a file go to out. False on a runtime failure
    // (an unwritable dump file, a wait that ran out, a recording the game no longer follows),
    // with the message in errors.
    bool Run(Game& game, std::ostream& out, std::vector<std::string>& errors);

    const std::vector<Command>& commands() const { return commands_; }
    const Start& start() const { return start_; }

    // The command list of docs/headless-script.md, from the table.
    static std::string CommandsDoc();
    // Rewrites that list in the document, between its markers.
    static bool UpdateDoc(const std::string& path, std::string* error);

    // The short demonstration run of the default command line.
    static const char* BuiltIn();

  private:
    std::vector<Command> commands_;
    Start start_;
};

}  // namespace cf
