#pragma once
// Which command lines draw graphs into files: `render`, and any command given
// `--plot`. Drawing text needs fonts, and fonts need a GUI application object;
// the front end makes one only for these command lines (headless: no window
// is ever shown), so that the other commands start as plain console programs.

#include <cstring>

namespace cli {

inline bool commandDrawsGraphs(int argc, char** argv) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "render") == 0) return true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--plot") == 0 || std::strncmp(argv[i], "--plot=", 7) == 0)
            return true;
    }
    return false;
}

}  // namespace cli
