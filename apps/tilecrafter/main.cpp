// Tilecrafter's entry point: pick the platform, make the app delegate, run.
#include <cstdio>
#include <cstdlib>

#include "GameRun.h"
#include "HeadlessRun.h"
#include "ProgramOptions.h"
#include "Showcase.h"
#include "platform/sdl/DesktopPlatform.h"

int main(int argc, char** argv) {
    app::ProgramOptions options;
    std::string error;
    if (!app::parseProgramOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tilecrafter: %s\n%s", error.c_str(), app::programUsage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", app::programUsage());
        return 0;
    }
    // --assets means the same as TILECRAFTER_ASSETS, which both platforms honour.
    if (!options.assetDir.empty()) setenv("TILECRAFTER_ASSETS", options.assetDir.c_str(), 1);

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
