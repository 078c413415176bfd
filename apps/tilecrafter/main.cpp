// Tilecrafter's entry point: pick the platform, make the app delegate, run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameRun.h"
#include "InstallLookup.h"
#include "ProgramOptions.h"
#include "ShowcaseRun.h"

#ifndef TC_VERSION_TEXT
#define TC_VERSION_TEXT "1.0.0"
#endif

int main(int argc, char** argv) {
    app::ProgramOptions options;
    if (int status = app::startFromCommandLine(argc, argv, options); status >= 0) return status;
    if (options.version) {
        std::printf("tilecrafter %s\n", TC_VERSION_TEXT);
        return 0;
    }
    std::string assets = app::chooseAssetDir(options);
    std::vector<std::string> missing = app::missingAssets(assets, options.showcase);
    if (missing.size() == 1 && missing[0] == app::kWholeFolder) {
        std::fprintf(stderr, "tilecrafter: the assets folder %s does not exist\n", assets.c_str());
        return 1;
    }
    if (!missing.empty()) {
        std::string list;
        for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "tilecrafter: the assets folder %s is missing or incomplete: %s\n",
                     assets.c_str(), list.c_str());
        return 1;
    }
    // Handed on as TILECRAFTER_ASSETS, which both platforms and the file lookup honour.
    setenv("TILECRAFTER_ASSETS", assets.c_str(), 1);

    bool headless = options.headless || !app::hasDisplay();
    if (!options.showcase) return app::runGame(options, headless);

    // --showcase: the engine on its own, for checking a machine's rendering, input and sound.
    return showcase::runShowcase(options, headless);
}
