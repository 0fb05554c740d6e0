#pragma once

namespace kavrun {

// The program from its command line: --help, --version and the commands
// without a window run on a plain core application (no display needed); the
// window is loaded, with its GUI application, only when the command line
// asks for it.
int ProgramMain(int argc, char** argv);

}  // namespace kavrun
