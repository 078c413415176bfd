#include "ProgramOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

bool parseFrames(const char* text, int& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 1000000) return false;
    out = int(value);
    return true;
}

}  // namespace

bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions& out,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& into) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--showcase") {
            out.showcase = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!parseFrames(v, out.frames)) {
                error = std::string("--frames wants a whole number from 1 to 1000000, not \"") + v +
                        "\"";
                return false;
            }
            out.framesGiven = true;
        } else if (arg == "--screenshots") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--screenshots needs a folder";
                return false;
            }
            out.screenshotDir = v;
        } else if (arg == "--lang") {
            if (!value(v)) return false;
            out.language = v;
        } else if (arg == "--assets") {
            if (!value(v)) return false;
            out.assetDir = v;
        } else {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

const char* programUsage() {
    return "usage: tilecrafter [--headless] [--frames N] [--screenshots DIR] [--lang CODE]\n"
           "                   [--assets DIR] [--showcase]\n"
           "  Opens a window where there is a display; otherwise (or with --headless) runs N\n"
           "  frames (default 240) without one, playing by itself, and writes screenshots to\n"
           "  DIR (default ./screenshots). In a window, F12 saves a screenshot there, and\n"
           "  --frames N closes the window after N frames, saving the last one.\n";
}

}  // namespace app
