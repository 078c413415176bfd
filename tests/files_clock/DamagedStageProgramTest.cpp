// Damaged stage files through the program: the built-in player is asked to clear classic
// stage 1 with its files spoiled in a copy of the assets. Each once aborted the program or
// showed pieces no play could clear ("too many moves"); now the stage is missing.
#include <gtest/gtest.h>

#include <functional>

#include "game/format/StageFormat.h"
#include "tests/files_clock/FilesClockSupport.h"

using namespace files_clock;
namespace stage = tc::stage;

namespace {

stage::LevelData shippedLevel(int mode, int number) {
    stage::LevelData level;
    stage::readLevel(
        readBytes(std::string(TC_TEST_ASSET_DIR) + "/" + stage::levelFileName(mode, number)),
        level);
    return level;
}

}  // namespace

TEST(DamagedStagesThroughTheProgram, AreMissingStagesNeverCrashesOrEndlessPlay) {
    const stage::LevelData level = shippedLevel(0, 1);
    ASSERT_NE(level.boardNumber, 0);
    const std::string levelName = stage::levelFileName(0, 1);
    const std::string boardName = stage::boardFileName(level.boardNumber);
    auto withBoardNumber = [&](std::int32_t n) {
        return [=](const std::string& assets) {
            stage::LevelData l = level;
            l.boardNumber = n;
            writeBytes(assets + "/" + levelName, stage::writeLevel(l));
        };
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& assets)> spoil;
    };
    const Case cases[] = {
        {"nothing spoiled (the copy plays)", [](const std::string&) {}},
        {"a 64 GiB level file",
         [&](const std::string& a) { ASSERT_TRUE(makeSparse(a + "/" + levelName, k64GiB)); }},
        {"a 64 GiB board file",
         [&](const std::string& a) { ASSERT_TRUE(makeSparse(a + "/" + boardName, k64GiB)); }},
        {"an empty board file", [&](const std::string& a) { writeBytes(a + "/" + boardName, {}); }},
        {"a short board file",
         [&](const std::string& a) {
             writeBytes(a + "/" + boardName, std::vector<std::uint8_t>(10, 0));
         }},
        {"a folder for the board",
         [&](const std::string& a) {
             fs::remove(a + "/" + boardName);
             fs::create_directories(a + "/" + boardName);
         }},
        {"board number -3", withBoardNumber(-3)},
        {"board number 2147483647", withBoardNumber(2147483647)},
        {"a piece in two parts",
         [&](const std::string& a) {
             // A cell of another piece, touching none of piece 0's, is given to piece 0: the
             // board stays covered exactly, piece 0 is in two parts.
             stage::LevelData l = level;
             auto ofPiece0 = [&](int c, int r) {
                 return stage::insideGrid(c, r) && stage::pieceOfCellValue(l.at(c, r)) == 0;
             };
             for (int c = 0; c < stage::kColumns; ++c)
                 for (int r = 0; r < stage::kRows; ++r) {
                     const std::uint8_t v = l.at(c, r);
                     if (v == stage::kNoPiece || v >= stage::kPivotBase || v == 0) continue;
                     if (ofPiece0(c + 1, r) || ofPiece0(c - 1, r) || ofPiece0(c, r + 1) ||
                         ofPiece0(c, r - 1))
                         continue;
                     l.cells[stage::cellIndex(c, r)] = 0;
                     writeBytes(a + "/" + levelName, stage::writeLevel(l));
                     return;
                 }
             FAIL() << "no cell away from piece 0";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string assets = dir.file("assets");
        linkAssets(TC_TEST_ASSET_DIR, assets);
        // Own copies in place of the links, so that spoiling them never reaches the build.
        for (const std::string& name : {levelName, boardName}) {
            replaceAsset(assets, name);
            fs::copy_file(std::string(TC_TEST_ASSET_DIR) + "/" + name, assets + "/" + name);
        }
        c.spoil(assets);
        ProgramRun run =
            runProgram({"--headless", "--autoplay", "--mode", "classic", "--stage", "1", "--stages",
                        "1", "--data", dir.file("data"), "--screenshots", dir.file("shots")},
                       programEnv(assets));
        EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.err;
        if (&c == &cases[0]) {
            ASSERT_TRUE(run.exited(0)) << run.err;
            ASSERT_NE(run.out.find("cleared classic 1"), std::string::npos) << run.out;
            continue;
        }
        EXPECT_FALSE(run.exited(0)) << run.out;
        EXPECT_NE(run.err.find("classic stage 1 has no pieces"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("cleared"), std::string::npos) << run.out;
    }
}
