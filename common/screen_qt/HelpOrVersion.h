#pragma once

#include <QByteArray>

namespace screenqt {

// True when the command line asks for --help or --version: the window programs
// answer those before the window system starts, so they work without a display.
inline bool asksHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") return false;
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" ||
            arg == "--version")
            return true;
    }
    return false;
}

}  // namespace screenqt
