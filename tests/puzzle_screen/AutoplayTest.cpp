// The built-in player clears stages of every mode, the last of each included, with touches
// alone; and the program's --autoplay run prints what it cleared and ends with status 0.
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ProgramOptions.h"
#include "PuzzleSupport.h"
#include "game/persist/DataSaveManager.h"
#include "tests/app_frame/TestSupport.h"

using namespace puzzle_test;

namespace {

class BuiltInPlayer : public PuzzleTest {};

struct ProgramRun {
    int status = -1;
    std::string out;
};

// Runs the built program through the shell and collects its standard output; error output is
// thrown away, so `out` can be compared exactly. The status stays -1 when the pipe can't be
// opened.
ProgramRun runProgram(const std::string& args) {
    ProgramRun run;
    std::string command = std::string(TC_TILECRAFTER_BIN) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) run.out += buffer.data();
    int raw = pclose(pipe);
    // The raw value packs more than the exit code, so it is unpacked first; a program ended by a
    // signal gives -1, which no normal exit can.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

}  // namespace

TEST_F(BuiltInPlayer, ClearsASampleOfEveryModeIncludingItsLastStage) {
    struct Case {
        int mode;
        std::vector<int> stages;
    };
    // Each list ends with the last stage of its mode: 1000 for mode 0, 400 for the others.
    const Case cases[] = {{0, {1, 30, 337, 1000}}, {1, {2, 211, 400}}, {2, {3, 150, 400}},
                          {3, {4, 263, 400}},      {4, {5, 318, 400}}, {5, {6, 99, 400}}};
    for (const Case& c : cases) {
        for (int stage : c.stages) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stage " << stage);
            tc::GameScene* gs = open(c.mode, stage);
            ASSERT_TRUE(gs);
            int cleared = 0;
            EXPECT_EQ(autoplay(1, 120, &cleared), 0);
            EXPECT_EQ(cleared, 1);
            EXPECT_TRUE(gs->isBoardComplete());
            EXPECT_TRUE(gs->getChildByTag(tc::GameScene::kTagResult));
        }
    }
}

TEST_F(BuiltInPlayer, AStageClearedBeforeIsScatteredThenSolvedAndNextLeadsOn) {
    // With 50 stages cleared, stage 20 is a replay and opens solved, so the board is complete
    // before the player touches it.
    tc::PlayerInfo::getInstance()->setClearLevel(3, 50);
    tc::GameScene* gs = open(3, 20);
    ASSERT_TRUE(gs);
    ASSERT_TRUE(gs->isBoardComplete());
    int cleared = 0;
    EXPECT_EQ(autoplay(2, 240, &cleared), 0);
    EXPECT_EQ(cleared, 2);
    // Going on to the next stage replaces the screen, so `gs` must not be used after autoplay; the
    // running one is asked for again.
    tc::GameScene* now = tc::GameScene::running();
    ASSERT_TRUE(now);
    // Two clears from stage 20 are 20 and 21: next is followed between them, not after the last.
    EXPECT_EQ(now->stage(), 21);
    EXPECT_TRUE(now->isBoardComplete());
}

TEST_F(BuiltInPlayer, TheProgramPrintsEachClearAndEndsWithStatus0) {
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ProgramRun run =
        runProgram("--headless --autoplay --mode trick --stage 399 --stages 2 --data " +
                   dir.file("data") + " --screenshots " + dir.file("shots"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "cleared trick 399\ncleared trick 400\n");
    // The clears are in the progress files of the data folder.
    tc::DataSaveManager store(dir.file("data") + "/");
    // A separate object reading the run's own folder, so the value can't come from this process's
    // shared progress.
    tc::PlayerInfo progress(&store);
    progress.load();
    EXPECT_EQ(progress.getClearLevel(4), 400);
    bool shot = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("shots")))
        shot = shot || entry.path().extension() == ".png";
    EXPECT_TRUE(shot);

    // An unknown mode name ends the run with 2, distinct from the -1 of a failed launch.
    ProgramRun bad = runProgram("--headless --autoplay --mode sideways --stage 1");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(app::modeNumberOf("fusion"), 5);
    EXPECT_EQ(app::modeNumberOf("Classic"), -1);
}
