// The showcase's own program: the engine on its own, for checking a machine's rendering,
// input and sound. It takes the game program's command line; the game's own options change
// nothing here.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "InstallLookup.h"
#include "ProgramOptions.h"
#include "ShowcaseRun.h"

int main(int argc, char** argv) {
    app::ProgramOptions options;
    if (int status = app::startFromCommandLine(argc, argv, options); status >= 0) return status;
    std::string assets = app::chooseAssetDir(options);
    if (!app::missingAssets(assets, true).empty()) {
        std::fprintf(stderr, "tilecrafter-showcase: the assets folder %s does not exist\n",
                     assets.c_str());
        return 1;
    }
    setenv("TILECRAFTER_ASSETS", assets.c_str(), 1);
    return showcase::runShowcase(options, options.headless || !app::hasDisplay());
}
