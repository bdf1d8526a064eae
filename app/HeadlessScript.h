#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace cf {

class Game;

// The plain-text script language of headless runs; see docs/headless-script.md.
class HeadlessScript {
  public:
    struct Command {
        int line = 0;
        std::string name;
        std::vector<std::string> args;
        std::string rest;  // the text after the command word, for free-text arguments
    };

    // Parses the whole script first, so a bad line stops the run before anything happens.
    bool Parse(const std::string& text, std::vector<std::string>& errors);
    // Runs the parsed commands; dumps without a file go to out. False on a runtime failure
    // (an unwritable dump file), with the message in errors.
    bool Run(Game& game, std::ostream& out, std::vector<std::string>& errors);

    const std::vector<Command>& commands() const { return commands_; }

    // The short demonstration run of the default command line.
    static const char* BuiltIn();

  private:
    std::vector<Command> commands_;
};

}  // namespace cf
