// Tilecrafter's entry point in a browser page: the page turns its address's parameters into
// the program's options (?mode=spin&stage=3 is --mode spin --stage 3), the content is in the
// packed file system, the data folder is the one kept in IndexedDB, and the game runs in the
// page's canvas.
#include <cstdio>

#include "GameRun.h"
#include "ProgramOptions.h"

namespace {

// Where the page mounts IndexedDB before main() starts (platform/web/pre.js).
constexpr const char* kWebDataDir = "/data";

}  // namespace

int main(int argc, char** argv) {
    app::ProgramOptions options;
    std::string error;
    if (!app::parseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tilecrafter: %s\n", error.c_str());
        return 2;
    }
    if (options.headless || options.showcase || options.inMatchMode()) {
        std::fprintf(stderr,
                     "tilecrafter: the page runs the game only (no headless run, "
                     "showcase or direct match)\n");
        return 2;
    }
    if (options.dataDir.empty()) options.dataDir = kWebDataDir;
    return app::runGame(options, false);
}
