// The program as a player meets it, headless: the showcase reacts to taps, drags and the back
// key, the self-playing run writes its screenshots (also from the showcase's own program), and
// the command line refuses bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "HeadlessRun.h"
#include "ProgramOptions.h"
#include "Showcase.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "platform/common/PlatformSetup.h"
#include "tests/harness/HarnessTest.h"
#include "tests/support/TempDir.h"

namespace eng::test {
namespace {

// Plays the showcase in three ways: in this process through the harness, through runHeadless with
// its script, and as a separate program started by a shell. The fixture boots the app and looks up
// the tile and the marker by name, and its cases send input and then let time pass before reading
// positions. The headless and program cases judge a run by its exit status and the pictures it
// wrote. The last case calls the option parser alone, with no app.
class ShowcaseTest : public HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        // Booting has to come before the lookups, because the app builds the nodes. The fatal
        // checks keep a test body from running with a null node.
        ASSERT_TRUE(harness().boot(app_));
        tile_ = harness().findByName("tile");
        marker_ = harness().findByName("marker");
        ASSERT_NE(tile_, nullptr);
        ASSERT_NE(marker_, nullptr);
    }
    showcase::ShowcaseApp app_;
    // Found in the running scene and not owned here.
    Node* tile_ = nullptr;
    Node* marker_ = nullptr;
};

TEST_F(ShowcaseTest, ATapSendsTheMarkerThere) {
    harness().tap(100, 330);
    // Half a second lets the marker finish its way; the positions are then compared to within
    // 0.001.
    harness().advance(0.5);
    EXPECT_NEAR(marker_->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(marker_->getPositionY(), 330, 1e-3);
    auto* status = dynamic_cast<Label*>(harness().findByName("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getString(), "touch 0 up at 100, 330   taps 1");
}

TEST_F(ShowcaseTest, ADraggedTileSnapsIntoTheCellUnderIt) {
    const Vec2 home = showcase::showcaseTileHome();
    const Vec2 cell = showcase::showcaseCellCentre(2, 1);
    // Let go 6 units right of and 4 below the cell's centre, so landing exactly on the centre
    // proves the snap and not just the drag.
    harness().drag(home, cell + Vec2(6, -4), 12);
    harness().advance(0.5);
    EXPECT_NEAR(tile_->getPositionX(), cell.x, 1e-3);
    EXPECT_NEAR(tile_->getPositionY(), cell.y, 1e-3);
    // The marker is still at its starting place.
    EXPECT_EQ(marker_->getPosition(), Vec2(60, 285));  // dragging is not tapping

    // Dropped off the board, it goes home.
    harness().drag(cell, {240, 700}, 12);
    harness().advance(0.5);
    EXPECT_NEAR(tile_->getPositionX(), home.x, 1e-3);
    EXPECT_NEAR(tile_->getPositionY(), home.y, 1e-3);
}

TEST_F(ShowcaseTest, TheBackKeyEndsTheProgram) {
    // Checked first, so that the ending seen afterwards is due to the key.
    EXPECT_FALSE(Director::getInstance()->isEnding());
    harness().pressBack();
    EXPECT_TRUE(Director::getInstance()->isEnding());
}

TEST(ShowcaseHeadlessRun, PlaysByItselfAndWritesItsScreenshots) {
    const std::string dir = plat::makeTemporaryFolder("tilecrafter-shots-");
    ASSERT_FALSE(dir.empty());
    showcase::ShowcaseApp app;
    app::HeadlessRunOptions options;
    options.frames = 130;
    options.screenshotDir = dir;
    options.prefix = "showcase";
    unsigned long long framesRun = 0;
    options.framesRun = &framesRun;
    EXPECT_EQ(app::runHeadless(app, showcase::playShowcaseFrame, options), 0);
    // The script's drag steps frames of its own; they count towards --frames.
    EXPECT_EQ(framesRun, 130u);
    // Each name carries the frame it was taken at, in four digits, and the end picture takes the
    // number of the last frame, 130.
    for (const char* name :
         {"showcase-0030-start.png", "showcase-0060-tap.png", "showcase-0120-drag.png",
          "showcase-0121-two-fingers.png", "showcase-0130-end.png"}) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        // Joined without a separator, so the temporary folder's path has to end in a slash.
        EXPECT_TRUE(loadImageRgba(dir + name, w, h, rgba)) << name;
        EXPECT_EQ(w, 480) << name;
        EXPECT_EQ(h, 800) << name;
    }
    std::filesystem::remove_all(dir);
}

// The program run as a shell would: its exit status and everything it printed.
int runProgram(const std::string& command, std::string& output) {
    // Callers reuse one string for several runs, and text from the last run could satisfy a search
    // meant for this one.
    output.clear();
    // popen reads standard output only; the redirection brings error messages into the same pipe.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    // A line longer than 511 characters arrives in pieces, which the appending joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code. A program ended by a signal yields -1, which
    // no exit code from 0 to 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShowcaseProgram, RunsHeadlessOnItsOwnAndRefusesAMissingContentFolder) {
    tc::test::TempDir dir("showcase-program");
    ASSERT_FALSE(dir.path().empty());
    const std::string program = TC_SHOWCASE_BIN;
    std::string output;
    ASSERT_EQ(
        runProgram(program + " --headless --frames 40 --screenshots " + dir.path() + "/", output),
        0)
        << output;
    // With 40 frames the run ends before the tap picture of frame 60, leaving the start picture
    // and an end picture numbered 40.
    for (const char* name : {"showcase-0030-start.png", "showcase-0040-end.png"}) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(loadImageRgba(dir.file(name), w, h, rgba)) << name << "\n" << output;
        EXPECT_EQ(w, 480) << name;
    }
    // A missing assets folder must end the program with status 1 and a message naming the folder.
    EXPECT_EQ(runProgram(program + " --headless --frames 10 --assets " + dir.file("none"), output),
              1);
    EXPECT_NE(output.find("the assets folder " + dir.file("none") + " does not exist"),
              std::string::npos)
        << output;
}

TEST(ProgramCommandLine, AcceptsItsOptionsAndRefusesBadOnes) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    // The refused cases cover a missing value, zero, a negative number, trailing letters, a number
    // too large for 64 bits, an empty folder and an unknown option.
    const Case cases[] = {
        {{}, true},
        {{"--headless", "--frames", "600", "--screenshots", "out/", "--lang", "ko"}, true},
        {{"--showcase", "--assets", "/tmp/a"}, true},
        {{"--frames"}, false},
        {{"--frames", "0"}, false},
        {{"--frames", "-5"}, false},
        {{"--frames", "12x"}, false},
        {{"--frames", "99999999999999999999"}, false},
        {{"--screenshots", ""}, false},
        {{"--lang"}, false},
        {{"--fullscreen"}, false},
    };
    for (const Case& c : cases) {
        // The program's name takes the first place, as in a real argv, so the count is 1 even with
        // no options. No null pointer ends the list, so the parser must go by the count.
        std::vector<const char*> argv = {"tilecrafter"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        app::ProgramOptions options;
        std::string error;
        bool ok = app::parseProgramOptions(int(argv.size()), argv.data(), options, error);
        EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "(none)" : c.args[0]) << " " << error;
        // An error text must be there exactly when the options are refused.
        EXPECT_EQ(error.empty(), c.ok);
    }
    app::ProgramOptions options;
    std::string error;
    const char* argv[] = {"tilecrafter",   "--headless", "--frames", "600",
                          "--screenshots", "out/",       "--lang",   "ko"};
    // The 8 counts the program's name and the seven arguments after it.
    ASSERT_TRUE(app::parseProgramOptions(8, argv, options, error));
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 600);
    EXPECT_TRUE(options.framesGiven);
    EXPECT_EQ(options.screenshotDir, "out/");
    EXPECT_EQ(options.language, "ko");
}

}  // namespace
}  // namespace eng::test
