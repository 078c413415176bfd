// The program's command line: which platform to run on and where things go.
#pragma once

#include <string>

namespace app {

struct ProgramOptions {
    bool headless = false;  // --headless, or no display to open a window on
    bool showcase = false;  // --showcase: the engine showcase instead of the game
    int frames = 240;       // --frames N: length of a headless run (or of a window's)
    bool framesGiven = false;
    std::string screenshotDir = "screenshots";  // --screenshots DIR
    std::string language;                       // --lang CODE: overrides the device language
    std::string assetDir;                       // --assets DIR: where the built content is
    std::string dataDir;    // --data DIR: the writable folder (progress, stored settings)
    bool autoplay = false;  // --autoplay: the built-in player plays
    std::string mode;       // --mode NAME: open this mode's puzzle screen at once
    int modeNumber = -1;
    int stage = 0;   // --stage N: that stage (default 1 with --mode; with --autoplay and no
                     // --stage the player starts at the menu)
    int stages = 1;  // --stages K: how many stages the built-in player clears
    // The terms agreement's sites and the authority that verifies them (the build's
    // deployment settings unless given).
    std::string policySite;   // --policy-site URL
    std::string contentHost;  // --content-host URL
    std::string caFile;       // --ca-file FILE
    bool help = false;
    bool version = false;  // --version
    // A match against another desktop: wait on a port, or invite the one waiting at
    // host:port, showing the other side this name.
    int matchListenPort = 0;       // --match-listen PORT
    std::string matchConnectHost;  // --match-connect HOST:PORT
    int matchConnectPort = 0;
    std::string playerName;  // --name NAME
    // A match through the match service: the next waiting player, or a room by its code
    // (a new one when the code is "new").
    std::string matchServiceHost;  // --match-service HOST:PORT
    int matchServicePort = 0;
    bool quickMatch = false;  // --quick
    std::string room;         // --room CODE | --room new
    bool inMatchMode() const {
        return matchListenPort != 0 || matchConnectPort != 0 || matchServicePort != 0;
    }
};

// False (with the reason in `error`) for an unknown option, a missing value, a frame count
// that is not a whole number from 1 to 1,000,000, an unknown mode or a stage outside it.
bool parseProgramOptions(int argc, const char* const* argv, ProgramOptions& out,
                         std::string& error);
// The start every program here makes: parses the command line into `out`; a wrong one gets
// its one line on stderr and status 2, --help the usage on stdout and status 0. -1 when the
// program goes on.
int startFromCommandLine(int argc, const char* const* argv, ProgramOptions& out);
// Whether a window could be opened at all: X11 or Wayland is there.
bool hasDisplay();
const char* programUsage();
// The one line a wrong command line gets: the reason and where the options are explained.
std::string usageErrorLine(const std::string& error);
// The mode number of an English mode name in lower case ("classic" ... "fusion"), or -1.
int modeNumberOf(const std::string& name);

}  // namespace app
