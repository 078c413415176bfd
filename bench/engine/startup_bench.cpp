// Start-up to the first frame: SDL and the headless surface, loading a 1024 x 1024 atlas
// from disk, opening the fonts for Latin and CJK text, building a screen and drawing it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "PuzzleScene.h"
#include "bench/support/ColdLaunch.h"
#include "engine/app/Application.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "platform/common/PlatformSetup.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

// The application that each measured launch starts. It reads its atlas from the plist path it was
// given, where PuzzleApp builds one in memory, so file reading and decoding are part of the
// launch. The path is a member, so one object can be launched again and again.
class StartApp : public eng::ApplicationDelegate {
public:
    explicit StartApp(std::string atlas) : atlas_(std::move(atlas)) {}
    bool applicationDidFinishLaunching() override {
        eng::Director* director = eng::Director::getInstance();
        eng::View* view = eng::View::create("tilecrafter");
        if (!view) return false;
        director->setView(view);
        view->setDesignResolutionSize(480, 800, eng::ResolutionPolicy::ExactFit);
        director->setAnimationInterval(1.0 / 60.0);
        // Stops before any sprite is made, because the sprites below depend on the frames from
        // this file.
        if (!eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(atlas_)) return false;
        eng::Scene* scene = eng::Scene::create();
        for (int i = 0; i < 64; ++i) {
            char name[16];
            // Takes every fourth of the 256 frames, f000 to f252, so the sprites draw from all 16
            // rows of the atlas.
            std::snprintf(name, sizeof name, "f%03d.png", i * 4);
            eng::Sprite* s = eng::Sprite::createWithSpriteFrameName(name);
            // Eight sprites to a row, 60 apart, from (32, 200) to (452, 620), inside the 480 x 800
            // design area.
            s->setPosition(32.0f + 60 * (i % 8), 200.0f + 60 * (i / 8));
            scene->addChild(s);
        }
        eng::Label* latin = eng::Label::createWithSystemFont("Tilecrafter", "", 30);
        latin->setPosition(240, 760);
        scene->addChild(latin);
        // Hangul, katakana and Han characters in one label, so glyphs beyond the Latin ones are
        // needed before the first frame.
        eng::Label* cjk = eng::Label::createWithSystemFont("타일크래프터 タイル 瓦片", "", 24);
        cjk->setPosition(240, 720);
        scene->addChild(cjk);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    std::string atlas_;
};

void BM_StartupToFirstFrame(benchmark::State& state) {
    std::string folder = plat::makeTemporaryFolder("tilecrafter-bench-");
    // The test for an empty folder comes first; without it the files would be written relative to
    // the working directory. They are written once, before the launches begin.
    if (folder.empty() || !bench::writeAtlasFiles(folder, "atlas")) {
        state.SkipWithError("cannot write the atlas");
        return;
    }
    StartApp app(folder + "atlas.plist");
    bench::timeColdLaunches(state, app);
    // Only after the last launch, since the app holds a path into this folder.
    std::filesystem::remove_all(folder);
}
// A fixed count, so the library does not choose the number of launches from their duration.
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
