// Tilecrafter's entry point: pick the platform, make the app delegate, run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameRun.h"
#include "HeadlessRun.h"
#include "InstallLookup.h"
#include "ProgramOptions.h"
#include "Showcase.h"
#include "platform/sdl/DesktopPlatform.h"

#ifndef TC_VERSION_TEXT
#define TC_VERSION_TEXT "1.0.0"
#endif

namespace {

// --assets, else TILECRAFTER_ASSETS, else the content of an installed program, else the
// build's. Whatever is chosen is what both platforms and the engine's file lookup see.
std::string chooseAssetDir(const app::ProgramOptions& options) {
    if (!options.assetDir.empty()) return options.assetDir;
    const char* env = std::getenv("TILECRAFTER_ASSETS");
    if (env && *env) return env;
    std::string installed = app::installedAssetDir();
    return installed.empty() ? app::buildAssetDir() : installed;
}

}  // namespace

int main(int argc, char** argv) {
    app::ProgramOptions options;
    std::string error;
    if (!app::parseProgramOptions(argc, argv, options, error)) {
        std::fputs(app::usageErrorLine(error).c_str(), stderr);
        return 2;
    }
    if (options.help) {
        std::printf("%s", app::programUsage());
        return 0;
    }
    if (options.version) {
        std::printf("tilecrafter %s\n", TC_VERSION_TEXT);
        return 0;
    }
    std::string assets = chooseAssetDir(options);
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
    showcase::ShowcaseApp delegate(options.language);
    if (headless) {
        app::HeadlessRunOptions run;
        run.frames = options.frames;
        run.screenshotDir = options.screenshotDir;
        run.prefix = "showcase";
        return app::runHeadless(delegate, showcase::playShowcaseFrame, run);
    }
    plat::DesktopOptions desktop;
    desktop.screenshotDir = options.screenshotDir;
    if (options.framesGiven) desktop.maxFrames = static_cast<unsigned long long>(options.frames);
    return plat::runDesktop(delegate, desktop);
}
