#pragma once
#include <string>
#include <vector>

namespace cf {

class Trace;

// The debug log: plain lines without level or prefix, to standard output and to the trace.
class Log {
  public:
    explicit Log(Trace& trace) : trace_(trace) {}
    void Write(const std::string& line);
    void SetEcho(bool toStdout) { echo_ = toStdout; }
    // The lines written so far, kept for tests and the script driver.
    const std::vector<std::string>& history() const { return history_; }
    void ClearHistory() { history_.clear(); }

  private:
    Trace& trace_;
    bool echo_ = true;
    std::vector<std::string> history_;
};

}  // namespace cf
