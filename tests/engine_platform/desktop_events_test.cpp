// The desktop platform's translation of SDL events, fed through SDL's own queue under the
// offscreen video driver: mouse and fingers as touches, the back keys, minimising, resizing
// and closing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "TestApp.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"
#include "platform/common/PlatformSetup.h"
#include "platform/sdl/DesktopPlatform.h"

namespace eng::test {
namespace {

// Synthetic SDL events are pushed into SDL's queue, pumped through a real DesktopPlatform, and
// compared with what a RecordingLayer and a RecordingDelegate saw. The fixture starts the
// platform, launches the app with one scene, runs a frame so that the scene enters, and empties
// the queue before a test begins. The helpers only queue events; nothing is translated until
// pumpEvents or step runs, so a test can line up a whole sequence first. The tests after the
// fixture cases cover folder selection, an unreachable display and the window's opening size, and
// need no running fixture.
class DesktopEventsTest : public ::testing::Test {
protected:
    // The order matters: the options need the folder, launch needs a started platform, and
    // firstScene is set before launch so that the app has a scene to show. The touches are cleared
    // last, because the first pump may deliver events of the window's own.
    void SetUp() override {
        writable_ = plat::makeTemporaryFolder("tilecrafter-desktop-");
        ASSERT_FALSE(writable_.empty());
        plat::DesktopOptions options;
        options.writableDir = writable_;
        options.softwareRenderer = true;
        platform_ = std::make_unique<plat::DesktopPlatform>(options);
        ASSERT_TRUE(platform_->start()) << platform_->error();
        Scene* scene = Scene::create();
        layer_ = RecordingLayer::create();
        scene->addChild(layer_);
        app_.firstScene = scene;
        ASSERT_TRUE(platform_->launch(app_)) << platform_->error();
        Director::getInstance()->mainLoop(1.0f / 60);  // the first scene enters
        ASSERT_TRUE(platform_->pumpEvents());          // drain what the window itself posted
        layer_->touches.clear();
    }
    // The platform goes first, so its shutdown cannot meet a folder that is already deleted.
    // googletest also calls this after a fatal failure in SetUp, when platform_ may still be null;
    // reset accepts that.
    void TearDown() override {
        platform_.reset();
        std::filesystem::remove_all(writable_);
    }

    // The event is taken by value, so stamping it leaves the caller's copy alone and a test can
    // reuse one event with another type. SDL_PushEvent returns 1 when the event was queued, 0 when
    // a filter dropped it and a negative number on error. A failed ASSERT here leaves this helper,
    // not the calling test.
    void push(SDL_Event event) {
        event.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // SDL_Event is a union and the motion and button structs are laid out differently, so the
    // coordinates must go into the member that matches the type. For motion the button argument is
    // ignored.
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    // SDL gives finger positions as fractions of the window from 0 to 1 with y down, unlike the
    // mouse, which uses pixels.
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }
    // The scancode stays 0, so a key is identified by its keycode alone. A nonzero repeat marks
    // the presses a held key generates.
    void key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        push(e);
    }
    // What data1 and data2 mean depends on the event: for SIZE_CHANGED they are the new width and
    // height, and the other events pushed here leave them at 0.
    void window(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        push(e);
    }

    std::string writable_;
    std::unique_ptr<plat::DesktopPlatform> platform_;
    // Declared after platform_, so on its own it would be destroyed first. The reset in TearDown
    // is what keeps the platform from outliving the delegate it was launched with.
    RecordingDelegate app_;
    // A borrowed pointer to the layer SetUp adds to the first scene; the fixture does not delete
    // it.
    RecordingLayer* layer_ = nullptr;
};

TEST_F(DesktopEventsTest, TheWindowIsTheAppsViewAtTheDefaultSize) {
    // The director and the platform must hand out the same view object, since touches and sizes
    // are read through both.
    View* view = Director::getInstance()->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, platform_->view());
    EXPECT_EQ(view->getName(), "tilecrafter");
    EXPECT_EQ(view->getFrameSize(), Size(480, 800));
    EXPECT_EQ(app_.attributeCalls, 1);
    EXPECT_EQ(app_.launchCalls, 1);
}

TEST_F(DesktopEventsTest, MouseIsTouchZeroWhileTheLeftButtonIsDown) {
    mouse(SDL_MOUSEMOTION, 10, 10);        // hovering: no touch
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);  // window pixels, y down
    mouse(SDL_MOUSEMOTION, 120, 650);
    // This press falls inside the left button's drag, so it must neither begin a second touch nor
    // disturb the one that is held.
    mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT);  // other buttons are not touches
    mouse(SDL_MOUSEBUTTONUP, 140, 600);
    mouse(SDL_MOUSEMOTION, 200, 200);
    ASSERT_TRUE(platform_->pumpEvents());

    // Window y runs down and touch y runs up, so in a window 800 high y = 700 arrives as 800 - 700
    // = 100, 650 as 150 and 600 as 200. The motions before the press and after the release leave
    // no record.
    const std::vector<TouchRecord> expected = {
        {TouchPhase::Began, 0, {100, 100}},
        {TouchPhase::Moved, 0, {120, 150}},
        {TouchPhase::Ended, 0, {140, 200}},
    };
    ASSERT_EQ(layer_->touches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layer_->touches[i].phase, expected[i].phase) << i;
        EXPECT_EQ(layer_->touches[i].id, expected[i].id) << i;
        EXPECT_EQ(layer_->touches[i].at, expected[i].at) << i;
    }
}

TEST_F(DesktopEventsTest, FingersGetSmallIdsOfTheirOwn) {
    finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 77, 0.75f, 0.25f);  // second finger
    finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 9001, 0.25f, 0.5f);
    finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f);  // never went down: ignored
    // SDL's finger ids can be large, so they are mapped to small touch ids. Finger 77 still holds
    // id 1 here, and the new finger gets 0 again instead of 2.
    finger(SDL_FINGERDOWN, 5, 0.5f, 0.75f);       // takes the freed id 0
    ASSERT_TRUE(platform_->pumpEvents());

    // The fractions are scaled to 480 x 800 and y is flipped: (0.75, 0.25) becomes x = 0.75 * 480
    // = 360 and y = (1 - 0.25) * 800 = 600. The unknown finger 12345 adds no entry.
    const std::vector<TouchRecord> expected = {
        {TouchPhase::Began, 0, {120, 400}}, {TouchPhase::Began, 1, {360, 600}},
        {TouchPhase::Moved, 1, {240, 400}}, {TouchPhase::Ended, 0, {120, 400}},
        {TouchPhase::Began, 0, {240, 200}},
    };
    ASSERT_EQ(layer_->touches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layer_->touches[i].phase, expected[i].phase) << i;
        EXPECT_EQ(layer_->touches[i].id, expected[i].id) << i;
        EXPECT_NEAR(layer_->touches[i].at.x, expected[i].at.x, 1e-3) << i;
        EXPECT_NEAR(layer_->touches[i].at.y, expected[i].at.y, 1e-3) << i;
    }
}

TEST_F(DesktopEventsTest, EscapeBackspaceAndAndroidBackAreTheBackKey) {
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, 1);  // auto-repeat is not another press
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYUP, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_AC_BACK);
    key(SDL_KEYUP, SDLK_AC_BACK);
    key(SDL_KEYDOWN, SDLK_F5);  // not a key the game hears
    ASSERT_TRUE(platform_->pumpEvents());
    // Three press and release pairs remain of eight events: the repeated Escape and F5 leave
    // nothing behind.
    const std::vector<std::pair<KeyCode, bool>> expected = {
        {KeyCode::Back, true},  {KeyCode::Back, false}, {KeyCode::Back, true},
        {KeyCode::Back, false}, {KeyCode::Back, true},  {KeyCode::Back, false}};
    EXPECT_EQ(layer_->keys, expected);
}

TEST_F(DesktopEventsTest, PlayKeysArriveAndOnlyHeldArrowsRepeat) {
    key(SDL_KEYDOWN, SDLK_TAB);
    key(SDL_KEYDOWN, SDLK_TAB, 1);
    key(SDL_KEYUP, SDLK_TAB);
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_LEFT, 1);  // a held arrow goes on moving
    key(SDL_KEYDOWN, SDLK_RETURN);
    key(SDL_KEYDOWN, SDLK_KP_ENTER);
    key(SDL_KEYDOWN, SDLK_r);
    key(SDL_KEYDOWN, SDLK_KP_3);
    key(SDL_KEYDOWN, SDLK_0);
    ASSERT_TRUE(platform_->pumpEvents());
    // Tab's repeat is dropped, while Left's repeat arrives as a second press with no release
    // between. Return and keypad Enter share one key code, and keypad digits share theirs with the
    // digit row. Tab is the one key released in this test, hence the single false.
    const std::vector<std::pair<KeyCode, bool>> expected = {
        {KeyCode::Tab, true},  {KeyCode::Tab, false},  {KeyCode::Left, true},
        {KeyCode::Left, true}, {KeyCode::Enter, true}, {KeyCode::Enter, true},
        {KeyCode::R, true},    {KeyCode::Num3, true},  {KeyCode::Num0, true}};
    EXPECT_EQ(layer_->keys, expected);
}

TEST_F(DesktopEventsTest, TheFullscreenKeysAreTheWindowsNotTheGames) {
    key(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYUP, SDLK_F11);
    key(SDL_KEYDOWN, SDLK_RETURN, 0, KMOD_LALT);
    key(SDL_KEYDOWN, SDLK_RETURN, 1, KMOD_LALT);
    // This release carries no modifier, so its own state cannot tell whose it is; the press before
    // it has to be remembered.
    key(SDL_KEYUP, SDLK_RETURN);  // Alt was let go first: still the window's key
    key(SDL_KEYDOWN, SDLK_KP_ENTER, 0, KMOD_RALT);
    key(SDL_KEYUP, SDLK_KP_ENTER, 0, KMOD_RALT);
    // With Control it is no window key; a plain Enter is the game's as always.
    key(SDL_KEYDOWN, SDLK_RETURN, 0, KMOD_LALT | KMOD_LCTRL);
    key(SDL_KEYUP, SDLK_RETURN);
    key(SDL_KEYDOWN, SDLK_RETURN);
    ASSERT_TRUE(platform_->pumpEvents());
    // These are the Alt+Control press, its release and the plain press. The other events, F11 and
    // the Alt+Enter combinations with their repeat and releases, stay with the window.
    const std::vector<std::pair<KeyCode, bool>> expected = {
        {KeyCode::Enter, true}, {KeyCode::Enter, false}, {KeyCode::Enter, true}};
    EXPECT_EQ(layer_->keys, expected);
}

TEST_F(DesktopEventsTest, MinimisingIsTheBackgroundAndRestoringTheForeground) {
    // The button is held while the window goes away, so that there is an open touch to cancel.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    window(SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.backgroundCalls, 1);
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    ASSERT_EQ(layer_->touches.size(), 2u);
    EXPECT_EQ(layer_->touches[1].phase, TouchPhase::Cancelled);  // the held button is let go

    mouse(SDL_MOUSEBUTTONUP, 100, 700);  // its late release is not news
    window(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.foregroundCalls, 1);
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    // The touch already ended with the cancel, so the late release must not add a third record or
    // end it twice.
    EXPECT_EQ(layer_->touches.size(), 2u);

    // SDL's application events take the same path as the window events. The counts go from 1 to 2,
    // which shows that the earlier round left the state ready for another.
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    push(e);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.backgroundCalls, 2);
    e.type = SDL_APP_DIDENTERFOREGROUND;
    push(e);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.foregroundCalls, 2);
}

TEST_F(DesktopEventsTest, LosingTheFocusPausesUntilItComesBack) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.backgroundCalls, 1);
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    ASSERT_EQ(layer_->touches.size(), 2u);
    EXPECT_EQ(layer_->touches[1].phase, TouchPhase::Cancelled);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.foregroundCalls, 1);
    EXPECT_TRUE(Director::getInstance()->isAnimating());

    // A minimised window that gets the focus back stays paused until it is restored.
    window(SDL_WINDOWEVENT_MINIMIZED);
    // Minimising and losing the focus are two reasons for one pause, so the background count rises
    // once, from 1 to 2. Regaining the focus removes one reason; the restore below removes the
    // other and brings the app back.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.backgroundCalls, 2);
    EXPECT_EQ(app_.foregroundCalls, 1);
    window(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(app_.foregroundCalls, 2);
}

TEST_F(DesktopEventsTest, ResizingReachesTheAppAndTouchesFollowTheNewSize) {
    window(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 900);  // a collapsed window: ignored
    window(SDL_WINDOWEVENT_SIZE_CHANGED, 960, 1600);
    ASSERT_TRUE(platform_->pumpEvents());
    // Following the size may make SDL report it once more; never the collapsed one.
    ASSERT_FALSE(app_.sizeChanges.empty());
    // The check allows for repeats of the same size, so it looks at the content of the list and
    // not at its length.
    for (auto size : app_.sizeChanges) EXPECT_EQ(size, std::make_pair(960, 1600));
    View* view = Director::getInstance()->getView();
    EXPECT_EQ(view->getFrameSize(), Size(960, 1600));

    layer_->touches.clear();
    // The window is now twice the design size in both directions. From the bottom the press is at
    // 1600 - 1200 = 400, and halving gives (240, 200); without following the resize the scale
    // would be wrong.
    mouse(SDL_MOUSEBUTTONDOWN, 480, 1200);
    ASSERT_TRUE(platform_->pumpEvents());
    ASSERT_EQ(layer_->touches.size(), 1u);
    EXPECT_EQ(layer_->touches[0].at, Vec2(240, 200));
}

TEST_F(DesktopEventsTest, ClosingTheWindowOrEndingTheDirectorQuits) {
    window(SDL_WINDOWEVENT_CLOSE);
    // A false result tells the loop to stop, and quitRequested keeps that answer readable after
    // the event has been consumed.
    EXPECT_FALSE(platform_->pumpEvents());
    EXPECT_TRUE(platform_->quitRequested());
}

TEST_F(DesktopEventsTest, DirectorEndStopsTheFrameLoop) {
    Director::getInstance()->end();
    EXPECT_FALSE(platform_->pumpEvents());
    EXPECT_EQ(platform_->run(), 0);  // returns at once instead of looping
}

// The real loop step: with nothing changing it asks to sleep until an event and runs no
// frame; an event gets a frame at once; work queued by another thread wakes the sleep.
TEST_F(DesktopEventsTest, TheLoopSleepsUntilSomethingHappens) {
    Director* director = Director::getInstance();
    double wait = 0;
    // step writes into wait how long the loop may sleep. A fresh scene can need a few frames to
    // settle, so up to ten rounds are allowed, and the 0.05 s cap keeps an infinite wait from
    // blocking the test.
    for (int i = 0; i < 10 && wait < 1e6; ++i) {
        ASSERT_TRUE(platform_->step(wait));
        plat::DesktopPlatform::waitForEvent(std::min(wait, 0.05));
    }
    EXPECT_TRUE(std::isinf(wait));
    const unsigned long long frames = director->getTotalFrames();
    // A step with nothing to do still succeeds and must leave the frame count where it was.
    ASSERT_TRUE(platform_->step(wait));
    EXPECT_EQ(director->getTotalFrames(), frames);

    mouse(SDL_MOUSEBUTTONDOWN, 100, 700);
    ASSERT_TRUE(platform_->step(wait));
    EXPECT_EQ(layer_->touches.size(), 1u);
    EXPECT_GT(director->getTotalFrames(), frames);

    bool ran = false;
    // The inner function only gets queued on this thread; it runs later, inside step on the main
    // thread. It writes to ran by reference, so ran has to stay alive until then.
    std::thread other(
        [&] { director->getScheduler()->performFunctionInMainThread([&] { ran = true; }); });
    other.join();
    // With a null event SDL reports that something is waiting but leaves it in the queue, so the
    // steps below still find the wake-up. The 5000 ms are just an upper limit, since the thread
    // has been joined already.
    EXPECT_EQ(SDL_WaitEventTimeout(nullptr, 5000), 1);  // the queued work posted a wake-up
    for (int i = 0; i < 10 && !ran; ++i) {
        ASSERT_TRUE(platform_->step(wait));
        plat::DesktopPlatform::waitForEvent(std::min(wait, 0.05));
    }
    EXPECT_TRUE(ran);
}

TEST(DesktopFolders, WritableFolderFollowsXdgThenHome) {
    plat::DesktopOptions options;
    // Puts an environment variable back when the test ends, also after a failed check, so later
    // tests in this process see the old values. had separates a variable that was unset from one
    // that was empty, and the value is copied because a later setenv can invalidate the pointer
    // from getenv.
    struct SavedEnv {
        std::string name, value;
        bool had;
        explicit SavedEnv(const char* n) : name(n), had(std::getenv(n) != nullptr) {
            if (had) value = std::getenv(n);
        }
        ~SavedEnv() {
            if (had)
                setenv(name.c_str(), value.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    } xdg("XDG_DATA_HOME"), home("HOME"), assetsEnv("TILECRAFTER_ASSETS");
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(plat::desktopWritableDir(options), "/data/xdg/tilecrafter/");
    setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as XDG says
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(plat::desktopWritableDir(options), "/home/player/.local/share/tilecrafter/");
    // An explicit folder beats the environment and is returned as given, with no application
    // subfolder added.
    options.writableDir = "/chosen/";
    EXPECT_EQ(plat::desktopWritableDir(options), "/chosen/");

    plat::DesktopOptions assets;
    assets.assetDir = "/build/assets";
    unsetenv("TILECRAFTER_ASSETS");
    EXPECT_EQ(plat::desktopAssetDir(assets), "/build/assets");
    // For assets the precedence is the other way round: the environment variable overrides a
    // folder set in the options.
    setenv("TILECRAFTER_ASSETS", "/elsewhere", 1);
    EXPECT_EQ(plat::desktopAssetDir(assets), "/elsewhere");
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// SDL quietly falls back to an offscreen driver when no display answers; a window must not
// then run invisibly for ever. Run in a child so the parent's SDL state is not touched.
TEST(DesktopDisplay, AnUnreachableDisplayIsReportedInsteadOfAnInvisibleWindow) {
    // The threadsafe style starts the test executable again for the child instead of continuing in
    // a bare fork, so the child does not inherit SDL state or threads from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 7 when start fails, as expected, and with 0 when a window opened after
    // all. The error text goes to stderr because that is where the pattern is matched, and _Exit
    // skips the static destructors.
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            setenv("DISPLAY", ":93", 1);  // nobody listens there
            plat::DesktopOptions options;
            options.writableDir = plat::makeTemporaryFolder("tilecrafter-nodisplay-");
            plat::DesktopPlatform platform(options);
            bool started = platform.start();
            std::fprintf(stderr, "%s\n", platform.error().c_str());
            std::filesystem::remove_all(options.writableDir);
            std::_Exit(started ? 0 : 7);
        },
        ::testing::ExitedWithCode(7), "cannot open the display \\(DISPLAY=:93");
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

TEST(DesktopDisplay, TheWindowOpensAtTheLargestSizeThatFitsKeepingItsShape) {
    struct Case {
        int w, h, usableW, usableH, wantW, wantH;
    };
    // The tighter side sets the scale, and the rows limited by height keep 40 pixels free. For a
    // usable height of 728 that is 688 / 800 = 0.86, and 480 * 0.86 = 412.8 is cut to 412. For a
    // usable width of 300 it is 300 / 480 = 0.625, giving 300 x 500.
    const Case cases[] = {
        {480, 800, 1920, 1040, 480, 800},  // fits: as asked, never enlarged
        {480, 800, 1366, 728, 412, 688},   // a 768-pixel laptop below its panel
        {480, 800, 1024, 600, 336, 560},
        {480, 800, 300, 2000, 300, 500},  // a narrow portrait screen limits the width
        {480, 800, 0, 0, 480, 800},       // no usable area reported: left alone
    };
    for (const Case& c : cases) {
        // fitWindowSize changes its first two arguments in place, so it works on copies of the
        // table's values.
        int w = c.w, h = c.h;
        plat::fitWindowSize(w, h, c.usableW, c.usableH);
        EXPECT_EQ(w, c.wantW) << c.usableW << "x" << c.usableH;
        EXPECT_EQ(h, c.wantH) << c.usableW << "x" << c.usableH;
        // Cutting to whole pixels shifts the ratio a little: 412 / 688 is about 0.599, within the
        // tolerance.
        EXPECT_NEAR(double(w) / h, 0.6, 0.01);
    }
}

}  // namespace
}  // namespace eng::test
