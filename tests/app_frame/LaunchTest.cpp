// The launch sequence and the logo screen on the headless harness with a recording host:
// the order of the launch steps, the view set-up, size changes, background, and when the
// logo screen hands over to the main menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/asset/Image.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/app/IntroScene.h"
#include "game/match/GameManager.h"
#include "game/menus/MainLayer.h"
#include "game/more/MoreManager.h"
#include "game/more/MoreScene.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"
#include "game/ui/SafeareaManager.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

using namespace tc;

namespace {

// AppDelegate takes its clock as a function; a fixed time makes the seed of the random generator
// known to the tests.
constexpr std::time_t kSeed = 4242;

// Logs the launch questions and the consent request in one list, with what the progress
// record held when the first question went out.
class LaunchHost : public host::RecordingHost {
public:
    using RecordingHost::sendData;
    // Overriding one form of sendData hides the base's other forms, which the using line above
    // brings back. The entry is logged before the base runs, so the order stays right even if the
    // base answers at once.
    void sendData(int code) override {
        // An empty log marks the first question; later ones must not overwrite the count taken
        // then.
        if (log.empty()) hintsAtFirstQuestion = PlayerInfo::getInstance()->getHintItem();
        log.push_back(std::to_string(code));
        RecordingHost::sendData(code);
    }
    void ump_consentRequest() override {
        log.push_back("consent");
        RecordingHost::ump_consentRequest();
    }
    std::vector<std::string> log;
    // -1 means that no question has gone out, which keeps that case apart from a stored count of
    // 0.
    int hintsAtFirstQuestion = -1;
};

class Launch : public eng::test::HarnessTest {
protected:
    plat::HeadlessOptions harnessOptions() const override {
        plat::HeadlessOptions options;
        options.assetDir = assets.path();
        return options;
    }
    void SetUp() override {
        // The files are written before the harness starts with this folder as its asset directory,
        // and the host is installed before a test can boot the app, because the launch already
        // talks to it.
        writeAtlas();
        writeLogo();
        HarnessTest::SetUp();
        host.install();
    }
    void TearDown() override {
        // The agreement screen is set on the class, not on the app object. Left in place, it would
        // open in the next launch and use a reference to a local of a finished test.
        AppDelegate::setAgreementScreen({});
        HarnessTest::TearDown();
    }

    void writeAtlas() {
        // 64 x 64 pixels of four bytes, each 255, make an opaque white sheet. What matters to the
        // tests is the frame name in the list below, which is found only if the launch has loaded
        // the atlas.
        std::vector<std::uint8_t> pixels(64 * 64 * 4, 255);
        ASSERT_TRUE(eng::Image::savePng(assets.file("pack.png"), 64, 64, pixels));
        testsupport::writeText(assets.file("pack.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>launch_probe.png</key><dict>
      <key>frame</key><string>{{0,0},{32,32}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><false/>
      <key>sourceColorRect</key><string>{{0,0},{32,32}}</string>
      <key>sourceSize</key><string>{32,32}</string>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>size</key><string>{64,64}</string>
    <key>textureFileName</key><string>pack.png</string>
  </dict>
</dict></plist>
)");
    }
    // A 480 x 800 logo, clear except for a red 100 x 100 square in the middle.
    void writeLogo() {
        std::vector<std::uint8_t> rgba(480 * 800 * 4, 0);
        for (int y = 350; y < 450; ++y)
            for (int x = 190; x < 290; ++x) {
                // Rows are 480 pixels of four bytes, so the square's first pixel (190, 350) starts
                // at byte (350 * 480 + 190) * 4 = 672760. Red and alpha are set; green and blue
                // keep their 0.
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 480 + x) * 4];
                p[0] = 255;
                p[3] = 255;
            }
        // The new folder has no etc directory yet, and the picture cannot be saved into one that
        // does not exist.
        std::filesystem::create_directories(assets.file("etc"));
        ASSERT_TRUE(eng::Image::savePng(assets.file("etc/CI_vantoro480x800.png"), 480, 800, rgba));
    }

    // Gives null both when there is no scene and when the first child is something else, so tests
    // can use it to ask whether the logo screen is still up.
    IntroScene* intro() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<IntroScene*>(scene->getChildren().front());
    }
    bool mainMenuRunning() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        // Exactly one child is required, so a scene that held the menu next to a leftover layer
        // would not pass.
        return scene && scene->getChildrenCount() == 1 &&
               dynamic_cast<MainLayer*>(scene->getChildren().front()) != nullptr;
    }

    testsupport::TempDir assets;
    LaunchHost host;
    AppDelegate app{[] { return kSeed; }};
};

TEST_F(Launch, StepsRunInOrder) {
    // A stored hint count the launch must have read before it asks the host anything.
    std::string ints = harness().writablePath() + "intData.dat";
    // Four little-endian 32-bit numbers: 1, 0, 0 and 4. The last one is the hint count that is
    // looked for below.
    testsupport::writeBytes(ints, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0});
    ASSERT_TRUE(harness().boot(app));

    EXPECT_EQ(host.log, (std::vector<std::string>{"57", "52", "53", "consent"}));
    // Fresh processes only: an earlier test in the same process may have loaded progress.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_EQ(host.hintsAtFirstQuestion, 4);
    }
    // The first draw after the launch equals the first draw after seeding with kSeed. That holds
    // if the launch seeded from the given clock and drew no number afterwards.
    int afterLaunch = std::rand();
    std::srand(kSeed);
    EXPECT_EQ(afterLaunch, std::rand());
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance()->hasSpriteFrame("launch_probe.png"));
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getTickCount(), 0);
}

TEST_F(Launch, MissingAtlasAndLogoDoNotStopTheLaunch) {
    // SetUp has already written both files, so they are taken away again before the boot.
    std::filesystem::remove(assets.file("pack.plist"));
    std::filesystem::remove(assets.file("etc/CI_vantoro480x800.png"));
    host.setConsentEnded(true);
    ASSERT_TRUE(harness().boot(app));
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->hasSpriteFrame("launch_probe.png"));
    EXPECT_EQ(host.log, (std::vector<std::string>{"57", "52", "53", "consent"}));
    // The logo screen still runs its course over its white backdrop.
    ASSERT_NE(intro(), nullptr);
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(harness().platform().readPixels(w, h, rgba));
    ASSERT_EQ(w, 480);
    // Pixel (240, 400) lies in the middle of the red square, so white here means that no logo was
    // drawn. Its offset is (400 * 480 + 240) * 4 = 768960.
    const std::uint8_t* centre = &rgba[(static_cast<std::size_t>(400) * w + 240) * 4];
    EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2]}),
              (std::vector<int>{255, 255, 255}));
    // With the frame run by the boot this makes 61 frames: the tenth tick comes on the 60th and
    // the menu takes over on the next.
    harness().advance(1.0);
    EXPECT_TRUE(mainMenuRunning());
}

TEST_F(Launch, ViewAndFrameSetUp) {
    // Something else asked of the surface before: the launch must put the game's own.
    eng::View::setContextAttributes({5, 6, 5, 0, 16, 0, 4});
    ASSERT_TRUE(harness().boot(app));
    eng::Director* director = eng::Director::getInstance();
    eng::View* view = director->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getName(), "tilecrafter");
    EXPECT_EQ(view->getDesignResolutionSize(), eng::Size(480, 800));
    EXPECT_TRUE(view->hasResolutionPolicy());
    EXPECT_EQ(view->getResolutionPolicy(), eng::ResolutionPolicy::ExactFit);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director->isDisplayStats());
    // Each of the seven values differs from the one set at the top, so a field the launch forgot
    // would show its old number.
    eng::ContextAttributes attributes = eng::View::getContextAttributes();
    EXPECT_EQ((std::vector<int>{attributes.red, attributes.green, attributes.blue, attributes.alpha,
                                attributes.depth, attributes.stencil, attributes.multisampleCount}),
              (std::vector<int>{8, 8, 8, 8, 24, 8, 0}));
}

TEST_F(Launch, AnExistingViewIsKept) {
    eng::View* existing = eng::View::create("existing");
    ASSERT_NE(existing, nullptr);
    // The view is in place before the boot, so the launch has to adopt it and still give it the
    // game's design size.
    eng::Director::getInstance()->setView(existing);
    ASSERT_TRUE(harness().boot(app));
    EXPECT_EQ(eng::Director::getInstance()->getView(), existing);
    EXPECT_EQ(existing->getDesignResolutionSize(), eng::Size(480, 800));
}

TEST_F(Launch, AgreementScreenComesFirstWhenAsked) {
    eng::Scene* agreement = nullptr;
    // The first function says whether the screen is wanted, the second builds it. The scene is
    // remembered so that the running one can be compared with it by address.
    AppDelegate::setAgreementScreen({[] { return true; },
                                     [&agreement] {
                                         agreement = eng::Scene::create();
                                         return agreement;
                                     }});
    ASSERT_TRUE(harness().boot(app));
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), agreement);
    // The launch questions still go out, but the consent request waits while the agreement screen
    // is showing.
    EXPECT_EQ(host.consentRequests(), 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"57", "52", "53"}));
}

TEST_F(Launch, ScreenSizeChanges) {
    ASSERT_TRUE(harness().boot(app));
    eng::View* view = eng::Director::getInstance()->getView();
    eng::Size start = view->getFrameSize();
    struct Case {
        int w, h;
        bool changes;
    };
    // Sizes with a zero or negative side are ignored. The row with the starting size has to stand
    // before the two real changes, while it still is the current size.
    const Case cases[] = {
        {0, 800, false},   {480, -1, false},
        {-5, -5, false},   {static_cast<int>(start.width), static_cast<int>(start.height), false},
        {960, 1600, true}, {720, 1280, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // Read anew for each row, because an accepted size stays in force for the rows after it.
        eng::Size before = view->getFrameSize();
        app.applicationScreenSizeChanged(c.w, c.h);
        eng::Size after = view->getFrameSize();
        if (c.changes) {
            EXPECT_EQ(after, eng::Size(static_cast<float>(c.w), static_cast<float>(c.h)));
        } else {
            EXPECT_EQ(after, before);
        }
        // Only the frame follows the window. The game keeps its 480 x 800 coordinates and
        // stretches them to fit.
        EXPECT_EQ(view->getDesignResolutionSize(), eng::Size(480, 800));
        EXPECT_EQ(view->getResolutionPolicy(), eng::ResolutionPolicy::ExactFit);
    }
}

TEST_F(Launch, BackgroundStopsTheFramesAndTheLogoClock) {
    host.setConsentEnded(true);
    ASSERT_TRUE(harness().boot(app));
    harness().step(29);  // 0.5 s: five ticks
    app.applicationDidEnterBackground();
    EXPECT_FALSE(eng::Director::getInstance()->isAnimating());
    // Two seconds of steps would be twenty ticks if the clock still ran.
    harness().step(120);
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getTickCount(), 5);
    app.applicationWillEnterForeground();
    EXPECT_TRUE(eng::Director::getInstance()->isAnimating());
    // Thirty frames are half a second, so five ticks are added to the five from before: the time
    // in the background is not made up. The tenth tick asks for the menu, but the switch waits for
    // the next frame, so the logo screen can still be read.
    harness().step(30);
    EXPECT_EQ(intro()->getTickCount(), 10);
}

TEST_F(Launch, LogoOverWhiteWithoutInput) {
    ASSERT_TRUE(harness().boot(app));
    IntroScene* layer = intro();
    ASSERT_NE(layer, nullptr);
    eng::Vec2 screen = SafeareaManager::getInstance()->getScreenScale();
    EXPECT_EQ(layer->getScaleX(), screen.x);
    EXPECT_EQ(layer->getScaleY(), screen.y);

    // The white backdrop and the logo above it.
    auto* white = dynamic_cast<eng::Sprite*>(layer->getChildren().front());
    ASSERT_NE(white, nullptr);
    // The backdrop is a sprite without a picture, so it needs no file and stays white even when
    // the logo is missing.
    EXPECT_EQ(white->getTexture(), nullptr);
    EXPECT_EQ(white->getContentSize(), eng::Size(480, 800));
    EXPECT_EQ(white->getPosition(), eng::Vec2(240, 400));
    auto* logo = dynamic_cast<eng::Sprite*>(layer->getChildren().back());
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(logo->getTexture(), nullptr);
    EXPECT_EQ(logo->getLocalZOrder(), 2);

    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(harness().platform().readPixels(w, h, rgba));
    ASSERT_EQ(w, 480);
    // Returns red, green and blue as numbers and leaves alpha out, so a failed check prints
    // readable values.
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The logo is clear at these corners, so white there comes from the backdrop showing through,
    // while the centre shows the red square on top.
    EXPECT_EQ(pixel(10, 10), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(470, 790), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixel(240, 400), (std::vector<int>{255, 0, 0}));

    // No listener of any kind: touches and the back key do nothing here.
    EXPECT_EQ(eng::Director::getInstance()->getEventDispatcher()->listenerCount(), 0u);
}

TEST_F(Launch, LogoSwitchesAtTheTenthTickWhenConsentHasEnded) {
    host.setConsentEnded(true);
    ASSERT_TRUE(harness().boot(app));  // entered, one frame run
    harness().step(58);                // 59 frames: nine ticks
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getTickCount(), 9);
    // The host is asked once per tick from the first one on, although a yes has no effect before
    // the tenth.
    EXPECT_EQ(host.consentEndQueries(), 9);
    harness().step(1);  // 1.0 s: the tenth tick asks for the menu
    EXPECT_EQ(host.consentEndQueries(), 10);
    harness().step(1);  // the replacement takes effect at the next frame
    EXPECT_TRUE(mainMenuRunning());
    // Another second brings no further query, so the logo's clock has stopped along with its
    // scene.
    harness().step(60);
    EXPECT_EQ(host.consentEndQueries(), 10);
}

TEST_F(Launch, LogoWaitsForTheConsentStepToEnd) {
    // With -1 the recording host does not end the consent step by itself; the test ends it further
    // down.
    host.answers().consentEndsAfterQueries = -1;
    ASSERT_TRUE(harness().boot(app));
    // One boot frame and 182 more are 183 frames, or 3.05 s at 60 frames a second, which gives 30
    // ticks of 0.1 s.
    harness().step(182);  // 3.05 s
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getTickCount(), 30);
    host.setConsentEnded(true);
    harness().step(2);  // 3.0833 s: no tick yet
    EXPECT_NE(intro(), nullptr);
    // Frame 186 is 3.1 s. The switch comes on the very next tick after the end of consent, not on
    // the next multiple of ten.
    harness().step(1);  // 3.1 s: tick 31 sees the end
    EXPECT_EQ(intro()->getTickCount(), 31);
    harness().step(1);
    EXPECT_TRUE(mainMenuRunning());
}

TEST_F(Launch, LogoStaysWhileTheConsentStepRuns) {
    host.answers().consentEndsAfterQueries = -1;
    ASSERT_TRUE(harness().boot(app));
    // Twenty seconds make 200 ticks with one query each, and the screen is still there: over that
    // time no limit of its own lets it move on.
    harness().advance(20.0);
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(intro()->getTickCount(), 200);
    EXPECT_EQ(host.consentEndQueries(), 200);
}

}  // namespace

namespace {

class CrossPromotion : public eng::test::HarnessTest {};

TEST_F(CrossPromotion, WithoutACatalogueTheAnswerIsNoAndTheDrawsAreLeftAlone) {
    // The launch seeds the generator so that a run can be replayed; a question answered
    // without a catalogue must neither say yes nor seed it again from the clock.
    std::srand(977);
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(std::rand());
    std::srand(977);
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(MoreManager::isMoreViewOk()) << "question " << i + 1;
        drawn.push_back(std::rand());
    }
    EXPECT_EQ(drawn, expected);
}

TEST_F(CrossPromotion, ScreenHidesTheBannerAndGoesBackToTheMenu) {
    host::RecordingHost host;
    host.install();
    // The scene is booted directly, without AppDelegate, so no launch questions are recorded and
    // 46, which hides the banner, stands alone.
    ASSERT_TRUE(harness().bootScene(MoreScene::createScene()));
    EXPECT_EQ(host.codes(), (std::vector<int>{46}));
    harness().pressBack();
    // The back key asks for the menu scene, which takes over at the next frame.
    harness().step(1);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<MainLayer*>(scene->getChildren().front()), nullptr);
    // The new menu reports its cross banner (50) and shows the banner as it is built, then
    // the cross-promotion screen shows the banner again as it leaves.
    EXPECT_EQ(host.codes(), (std::vector<int>{46, 50, 45, 45}));
}

}  // namespace

namespace {

// The real launch over the content the build made: the atlas, the logo and the text tables.
class BuiltContent : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        // Without the built files the test is skipped, not failed. The check stands before the
        // harness is set up, as skipping leaves SetUp at once.
        if (!std::filesystem::exists(std::string(TC_TEST_ASSET_DIR) +
                                     "/etc/CI_vantoro480x800.png") ||
            !std::filesystem::exists(std::string(TC_TEST_ASSET_DIR) + "/pack.plist"))
            GTEST_SKIP() << "content not built (build the tc_content target)";
        HarnessTest::SetUp();
    }
};

TEST_F(BuiltContent, LaunchShowsTheLogoThenTheMenu) {
    host::RecordingHost::Answers answers;
    // The language answer arrives while the launch is still asking, so the Korean table is loaded
    // by the time boot returns.
    answers.answerAtOnce = true;
    answers.language = "ko_KR";
    host::RecordingHost host(answers);
    host.install();
    AppDelegate app;
    ASSERT_TRUE(harness().boot(app));

    EXPECT_GT(eng::SpriteFrameCache::getInstance()->size(), 0u);
    EXPECT_STREQ(GameManager::getInstance()->getMyLanguageCode(), "ko");
    // Checks for a text in the shipped table, since the language code alone would not prove that
    // the table was found.
    EXPECT_TRUE(StringUtil::Instance()->getText("QUIT_APPLICATION").has_value());
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    auto* layer = dynamic_cast<IntroScene*>(scene->getChildren().front());
    ASSERT_NE(layer, nullptr);
    auto* logo = dynamic_cast<eng::Sprite*>(layer->getChildren().back());
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(logo->getTexture(), nullptr);
    // The shipped logo as the player sees it over white, against a golden of that picture.
    EXPECT_TRUE(eng::test::goldenMatch(harness(), "game_app_logo.png"));

    harness().advance(1.0);
    // The scene is fetched again because the menu has replaced the old one; layer and logo
    // belonged to that scene and must not be used from here on.
    scene = eng::Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<MainLayer*>(scene->getChildren().front()), nullptr);
}

}  // namespace
