// Tilecrafter's entry point in a browser page: the page turns its address's parameters into
// the program's options (?mode=spin&stage=3 is --mode spin --stage 3), the content is in the
// packed file system, the data folder is the one kept in IndexedDB, and the game runs in the
// page's canvas.
#include <cstdio>
#include <string>

#include "GameRun.h"
#include "ProgramOptions.h"
#include "host/web/WebLinks.h"

namespace {

// Where the page mounts IndexedDB before main() starts (platform/web/pre.js).
constexpr const char* kWebDataDir = "/data";

}  // namespace

int main(int argc, char** argv) {
    app::ProgramOptions options;
    std::string error;
    if (!app::parseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tilecrafter: %s\n", error.c_str());
        host::showPageNote("The address asks for what the game cannot do: " + error + ".");
        return 2;
    }
    if (options.headless || options.showcase) {
        std::fprintf(stderr,
                     "tilecrafter: the page runs the game only (no headless run or "
                     "showcase)\n");
        return 2;
    }
    // A page cannot wait on a port nor reach another player's: the match service pairs it.
    if (options.matchListenPort || options.matchConnectPort) {
        const char* why = options.matchListenPort
                              ? "A browser page cannot wait for an opponent on a port"
                              : "A browser page cannot reach another player's port";
        std::fprintf(stderr, "tilecrafter: %s\n", why);
        host::showPageNote(std::string(why) +
                           ": race through the match service instead (match-service=HOST:PORT "
                           "with quick=1, room=new or room=CODE).");
        return 2;
    }
    if (options.dataDir.empty()) options.dataDir = kWebDataDir;
    return app::runGame(options, false);
}
