#pragma once

namespace cf {

// Parses the command line and runs the requested mode; returns the process exit status.
int RunApp(int argc, char** argv);

}  // namespace cf
