/*
 * Turns the command line into ProgramOptions, or into a message saying what is wrong with it.
 * parseProgramOptions() reads the arguments from left to right, checking each value by itself, and
 * then checks the options against each other, so those rules do not depend on their order.
 * startFromCommandLine() wraps it, prints the error or the usage text, and tells the caller to
 * exit or go on. The options are filled along the way, so after a failure they hold whatever was
 * read before it.
 */
#include "ProgramOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/format/GameMode.h"

namespace app {

namespace {

// Succeeds only if strtol reads the whole text and the value lies from low to high, both included.
// With 1 to 3000, "12x" fails at the x, "3001" on the range, and a number too large for long on
// errno, which is cleared first because strtol does not reset it. out is written on success only.
bool parseWhole(const char* text, long low, long high, int& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = int(value);
    return true;
}

// Digits only, so the sign and leading spaces that strtol would take are refused here. At most
// five characters keep atoi within int: 99999 is read and then fails the range. 0 is refused too,
// which leaves it free to mean that no port was given.
bool parsePort(const std::string& text, int& out) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    int value = std::atoi(text.c_str());
    if (value < 1 || value > 65535) return false;
    out = value;
    return true;
}

bool parseFrames(const char* text, int& out) {
    return parseWhole(text, 1, 1000000, out);
}

}  // namespace

// Returns false at the first problem, with error set to a bare message that usageErrorLine()
// completes. An option with a value that is given twice keeps the last one.
bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions& out,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop does not take it for an option. The value is used
        // as it stands: --name --quick gives the name "--quick" and no quick match.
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
        } else if (arg == "--version") {
            out.version = true;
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
        } else if (arg == "--policy-site" || arg == "--content-host") {
            if (!value(v)) return false;
            std::string url = v;
            // Searching from position 0 with rfind can match only at the start, which makes this a
            // prefix test.
            if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
                error = arg + " wants an http:// or https:// address, not \"" + url + "\"";
                return false;
            }
            (arg == "--policy-site" ? out.policySite : out.contentHost) = url;
        } else if (arg == "--ca-file") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--ca-file needs a file";
                return false;
            }
            out.caFile = v;
        } else if (arg == "--assets") {
            if (!value(v)) return false;
            out.assetDir = v;
        } else if (arg == "--match-listen") {
            if (!value(v)) return false;
            if (!parsePort(v, out.matchListenPort)) {
                error =
                    std::string("--match-listen wants a port from 1 to 65535, not \"") + v + "\"";
                return false;
            }
        } else if (arg == "--match-connect" || arg == "--match-service") {
            if (!value(v)) return false;
            std::string where = v;
            // The last colon splits host from port, so a host may hold colons itself: "::1:7000"
            // gives "::1" and 7000.
            std::size_t colon = where.rfind(':');
            bool service = arg == "--match-service";
            int& port = service ? out.matchServicePort : out.matchConnectPort;
            if (colon == std::string::npos || colon == 0 ||
                !parsePort(where.substr(colon + 1), port)) {
                error = arg + " wants HOST:PORT, not \"" + where + "\"";
                return false;
            }
            (service ? out.matchServiceHost : out.matchConnectHost) = where.substr(0, colon);
        } else if (arg == "--quick") {
            out.quickMatch = true;
        } else if (arg == "--room") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--room needs a code or \"new\"";
                return false;
            }
            out.room = v;
        } else if (arg == "--name") {
            if (!value(v)) return false;
            out.playerName = v;
        } else if (arg == "--data") {
            if (!value(v)) return false;
            if (!*v) {
                error = "--data needs a folder";
                return false;
            }
            out.dataDir = v;
        } else if (arg == "--autoplay") {
            out.autoplay = true;
        } else if (arg == "--mode") {
            if (!value(v)) return false;
            out.mode = v;
            // Looked up at once so that an unknown name stops here; in the checks after the loop a
            // negative number means that no mode was given.
            out.modeNumber = modeNumberOf(v);
            if (out.modeNumber < 0) {
                error = std::string(
                            "--mode wants classic, double, shape, spin, trick or fusion, not \"") +
                        v + "\"";
                return false;
            }
        } else if (arg == "--stage") {
            if (!value(v)) return false;
            // Only the widest limit can be tested here, as --mode may still follow; the mode's own
            // stage count is checked after the loop.
            if (!parseWhole(v, 1, tc::kMostStages, out.stage)) {
                error = std::string("--stage wants a stage number from 1 to ") +
                        std::to_string(tc::kMostStages) + ", not \"" + v + "\"";
                return false;
            }
        } else if (arg == "--stages") {
            if (!value(v)) return false;
            if (!parseWhole(v, 1, 3000, out.stages)) {
                error =
                    std::string("--stages wants a whole number from 1 to 3000, not \"") + v + "\"";
                return false;
            }
        } else {
            error = "unknown option \"" + arg + "\"";
            return false;
        }
    }
    // Each comparison adds 0 or 1, so a sum above 1 means that two or more of them were given.
    if ((out.matchListenPort != 0) + (out.matchConnectPort != 0) + (out.matchServicePort != 0) >
        1) {
        error = "--match-listen, --match-connect and --match-service exclude each other";
        return false;
    }
    // True when both or neither were given: --quick alone compares true with false and passes,
    // while --quick --room new compares true with true and fails.
    if (out.matchServicePort && out.quickMatch == !out.room.empty()) {
        error = "--match-service needs either --quick or --room CODE (or --room new)";
        return false;
    }
    if (!out.matchServicePort && (out.quickMatch || !out.room.empty())) {
        error = "--quick and --room need --match-service";
        return false;
    }
    if (out.stage > 0 && out.modeNumber < 0) {
        error = "--stage needs --mode";
        return false;
    }
    // The built-in player without a stage walks from the menu to the next unlocked one.
    if (out.modeNumber >= 0 && out.stage == 0 && !out.autoplay) out.stage = 1;
    // A stage of 0 here means autoplay from the menu, and it passes. The mode is tested first so
    // that stageCount() is not asked about a negative number.
    if (out.modeNumber >= 0 && out.stage > tc::stageCount(out.modeNumber)) {
        error = "--stage: " + out.mode + " has stages 1 to " +
                std::to_string(tc::stageCount(out.modeNumber));
        return false;
    }
    // Autoplay does without a mode when inMatchMode() holds.
    if (out.autoplay && out.modeNumber < 0 && !out.inMatchMode()) {
        error = "--autoplay needs --mode";
        return false;
    }
    return true;
}

int modeNumberOf(const std::string& name) {
    return tc::modeNamed(name);
}

// Looks only at the environment and opens nothing, so true does not prove that a window can be
// made. An empty variable counts as unset.
bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Returns the exit code when the program should end, 2 for a bad command line and 0 after the
// usage text, or -1 to go on with the options filled. --help counts only once the whole line has
// parsed: --help --frames 0 returns 2. --version is left in out for the caller.
int startFromCommandLine(int argc, const char* const* argv, ProgramOptions& out) {
    std::string error;
    if (!parseProgramOptions(argc, argv, out, error)) {
        std::fputs(usageErrorLine(error).c_str(), stderr);
        return 2;
    }
    if (out.help) {
        std::printf("%s", programUsage());
        return 0;
    }
    return -1;
}

std::string usageErrorLine(const std::string& error) {
    return "tilecrafter: " + error + " (run tilecrafter --help for the options)\n";
}

// Written by hand, apart from the parser: a new option or a changed default must be entered here
// too. The 240 frames and the screenshots folder repeat the defaults of HeadlessRunOptions, and
// the mode names repeat those in the --mode error.
const char* programUsage() {
    return "usage: tilecrafter [--help] [--version] [--headless] [--frames N] [--screenshots DIR]\n"
           "                   [--lang CODE]"
           " [--assets DIR] [--data DIR] [--showcase]\n"
           "                   [--mode NAME [--stage N]] [--autoplay [--stages K]]\n"
           "                   [--policy-site URL] [--content-host URL] [--ca-file FILE]\n"
           "                   [--match-listen PORT | --match-connect HOST:PORT |\n"
           "                    --match-service HOST:PORT (--quick | --room CODE|new)] [--name "
           "NAME]\n"
           "  Opens a window where there is a display; otherwise (or with --headless) runs N\n"
           "  frames (default 240) without one, playing by itself, and writes screenshots to\n"
           "  DIR (default ./screenshots). In a window, F12 saves a screenshot there, and\n"
           "  --frames N closes the window after N frames, saving the last one. On a stage,\n"
           "  Tab or 1-9, 0 choose a piece, the arrows move it, Enter or Space drops it, R\n"
           "  turns it (spin, fusion) and H asks for a hint.\n"
           "  --mode NAME --stage N opens that stage (classic, double, shape, spin, trick,\n"
           "  fusion); --autoplay lets the built-in player clear K stages from there (default\n"
           "  1), printing \"cleared <mode> <stage>\" for each, then ends. Without --stage it\n"
           "  starts at the menu, taps the mode, the next unlocked stage in the list, plays\n"
           "  on, and after K clears goes back to the menu and quits through the quit dialog.\n"
           "  --data DIR keeps the progress and settings in DIR. --assets DIR reads the game's\n"
           "  content from DIR (default: share/tilecrafter beside an installed program, else\n"
           "  the build's assets folder).\n"
           "  --policy-site URL, --content-host URL and --ca-file FILE point the Korean terms\n"
           "  agreement at other sites and the authority that verifies them.\n"
           "  --match-listen waits on PORT for an opponent; --match-connect invites the one\n"
           "  waiting at HOST:PORT; --name is the name the other side sees.\n"
           "  --match-service races through the match service at HOST:PORT: --quick takes\n"
           "  the next waiting player, --room new opens a room and prints its code, and\n"
           "  --room CODE joins the room with that code.\n";
}

}  // namespace app
