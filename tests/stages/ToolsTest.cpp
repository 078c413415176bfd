// The tools from the outside: the design inputs, atomic files, the generator's determinism,
// the contact sheet, the checker program on a damaged copy of the committed stages, and the
// programs' handling of mistyped options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/stages/lib/AtomicFile.h"
#include "tools/stages/lib/ContactSheet.h"
#include "tools/stages/lib/Generator.h"
#include "tools/stages/lib/StageRules.h"

using namespace tc::stagetools;
using namespace tc::stage;
namespace fs = std::filesystem;

namespace {

// Drives the stage tools in two ways against the committed stages folder. Library cases load the
// design inputs, pass them to the generator or the sheet drawing, and compare results in memory or
// as written files. Program cases run a built tool as a shell command and check both its exit
// status and the text it printed. The cases share no state: one that damages inputs or writes
// output first takes an emptied folder of its own under the build tree.
const std::string kStages = std::string(TC_TEST_SOURCE_DIR) + "/assets/stages";

// Empties the folder on every call, so files left by an earlier run can't affect a result. Each
// case needs its own name: two cases sharing one would delete each other's files.
fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(TC_TEST_BINARY_DIR) / "stages_test_scratch" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The temporary stream closes at the end of the statement, so the text is on disk before the
// caller's next step. An existing file is replaced, which is how the inputs case swaps its curves.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The status is what pclose returns, a wait status and not an exit code: compare it with 0, or
// unpack it with WIFEXITED and WEXITSTATUS. If the pipe can't be opened, the status is left as the
// caller set it and the text is empty.
std::string runAndCapture(const std::string& command, int* status) {
    std::string out;
    // Standard error joins standard output, so a message is found whichever stream the tool used.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    // A line longer than the buffer arrives in pieces that the appending joins again. Reading to
    // the end before pclose keeps a talkative tool from blocking on a full pipe.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    *status = pclose(pipe);
    return out;
}

}  // namespace

TEST(StageDesignInputs, CommittedInputsReadAndBadOnesNameTheLine) {
    const DesignInputs inputs = readDesignInputs(kStages);
    EXPECT_NE(inputs.seed, 0u);
    EXPECT_GE(inputs.pictures.size(), 40u);
    // Pins two points of the first curve, so a redesign that moves either must change these
    // numbers too.
    EXPECT_EQ(paramsFor(inputs.curves[0], 1).pieces, 3);
    EXPECT_EQ(paramsFor(inputs.curves[0], 1000).pieces, 11);

    const fs::path dir = scratch("inputs");
    // The seed and pictures are good copies, leaving the curves as the one file that can be
    // refused.
    fs::copy(kStages + "/seed.txt", dir / "seed.txt");
    fs::copy(kStages + "/pictures.txt", dir / "pictures.txt");
    // Both rows start at stage 1, so the second does not rise above the first and the error must
    // point at row 2.
    writeText(dir / "curves.txt", "classic 1 3 2 3\nclassic 1 4 2 3\n");
    try {
        readDesignInputs(dir.string());
        FAIL() << "a falling stage number was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("curves.txt:2"), std::string::npos) << e.what();
    }
    // The good curves go back first; otherwise they would still cause the throw, and the split
    // picture below would prove nothing.
    std::ifstream curves(kStages + "/curves.txt");
    std::string good((std::istreambuf_iterator<char>(curves)), std::istreambuf_iterator<char>());
    writeText(dir / "curves.txt", good);
    writeText(dir / "pictures.txt", "picture split\n#.#\n");
    EXPECT_THROW(readDesignInputs(dir.string()), std::runtime_error);
}

TEST(StageDesignInputs, CurvesStepOnlyAtBlockStarts) {
    const DesignInputs inputs = readDesignInputs(kStages);
    for (int mode = 0; mode < kModeCount; ++mode) {
        const int block = inputs.curves[mode].block;
        for (int s = 1; s <= stageCount(mode); ++s) {
            const StageParams p = paramsFor(inputs.curves[mode], s);
            // Steps back to the first stage of the block holding s. With a block of 10, stage 17
            // has position 16 % 10 = 6, so its block starts at 17 - 6 = 11.
            const StageParams first = paramsFor(inputs.curves[mode], s - (s - 1) % block);
            ASSERT_EQ(p.pieces, first.pieces) << mode << " " << s;
            ASSERT_EQ(p.positionInBlock, (s - 1) % block);
        }
    }
}

TEST(StageAtomicFile, ReplacesWholeOrNotAtAll) {
    const fs::path dir = scratch("atomic");
    const std::string path = (dir / "a.dat").string();
    writeFileAtomically(path, {1, 2, 3});
    // The second content is shorter on purpose: overwriting in place without truncating would
    // leave 4, 5, 3.
    writeFileAtomically(path, {4, 5});
    EXPECT_EQ(readWholeFile(path), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_THROW(writeFileAtomically((dir / "missing/b.dat").string(), {1}), std::runtime_error);
    // Only a.dat may remain, so a temporary file left behind by any of the writes above would be
    // counted here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(readWholeFile((dir / "nothing.dat").string()).has_value());
}

TEST(StageGenerator, SameInputsSameStagesAndEveryStagePasses) {
    DesignInputs inputs = readDesignInputs(kStages);
    for (int mode : {0, 3, 5}) {
        SCOPED_TRACE(mode);
        const auto a = generateBlock(inputs, mode, 11);
        const auto b = generateBlock(inputs, mode, 11);
        ASSERT_EQ(a.size(), 10u);
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].files.level, b[i].files.level);
            EXPECT_EQ(a[i].files.board, b[i].files.board);
            EXPECT_EQ(a[i].files.fake, b[i].files.fake);
            EXPECT_TRUE(a[i].exam.faults.empty());
        }
    }
    const auto before = generateBlock(inputs, 0, 1);
    inputs.seed += 1;
    const auto after = generateBlock(inputs, 0, 1);
    // Single stages may happen to keep their arrangement under the new seed. Of the ten, nine
    // equal ones still pass; only a block that ignores the seed altogether fails.
    int same = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        same += arrangementKey(before[i].files) == arrangementKey(after[i].files) ? 1 : 0;
    EXPECT_LT(same, 10);
}

// The candidates are made on the threads, the choice in stage order on one: any thread count
// gives the same bytes.
TEST(StageGenerator, TheThreadCountChangesNoByte) {
    const DesignInputs inputs = readDesignInputs(kStages);
    const auto one = setFiles(generateAll(inputs, 1, {}, 20));
    const auto four = setFiles(generateAll(inputs, 4, {}, 20));
    EXPECT_EQ(one.size(), four.size());
    EXPECT_TRUE(one == four);
    // Six modes of 20 stages, and two of them with extra pieces.
    EXPECT_EQ(std::count_if(one.begin(), one.end(),
                            [](const auto& f) { return f.first.rfind("level/", 0) == 0; }),
              6 * 20 + 2 * 20);
    // Classic comes first in the choice, so its first stages are those of the whole game
    // (the board numbers run over the whole game, so only the cells are compared).
    const auto committed = readWholeFile(kStages + "/level/0020.dat");
    ASSERT_TRUE(committed.has_value());
    const auto& made = one.at("level/0020.dat");
    // Comparison starts after the first four bytes, where the cells begin. Giving both ends makes
    // files of different length unequal instead of reading past the shorter one.
    EXPECT_TRUE(std::equal(committed->begin() + 4, committed->end(), made.begin() + 4, made.end()));
}

TEST(StageContactSheet, WritesAPngOfTheRightSize) {
    const DesignInputs inputs = readDesignInputs(kStages);
    std::vector<SheetStage> stages;
    for (const GeneratedStage& g : generateBlock(inputs, 4, 1))
        stages.push_back({4, g.stage, g.files});
    const Picture24 sheet = drawSheet(stages, {4, 5});
    // Three bytes per pixel with no row padding. The cast comes first so the whole product is
    // computed in size_t.
    EXPECT_EQ(sheet.rgb.size(), static_cast<std::size_t>(sheet.width) * sheet.height * 3);
    const fs::path dir = scratch("sheet");
    writePng((dir / "trick.png").string(), sheet);
    const auto png = *readWholeFile((dir / "trick.png").string());
    // The checks below index up to byte 23: an 8-byte signature, the 8-byte length and type of the
    // IHDR chunk, then width and height of 4 bytes each. A shorter file must stop the case here.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png[1], 'P');
    // PNG stores numbers with the high byte first: 0, 0, 1, 44 gives 1 << 8 | 44 = 300.
    const int width = png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19];
    const int height = png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23];
    EXPECT_EQ(width, sheet.width);
    EXPECT_EQ(height, sheet.height);
}

TEST(StageCheckerProgram, NamesTheStageAndTheFaultInADamagedCopy) {
    const fs::path dir = scratch("checker");
    fs::copy(kStages, dir, fs::copy_options::recursive);
    const std::string checker = std::string(TC_TEST_BINARY_DIR) + "/tools/stages/stage_checker";
    int status = 0;

    // A moved pivot byte is still a good stage, but not what the generator makes.
    auto level = *readWholeFile((dir / "level/0012.dat").string());
    // The scan skips the four leading bytes and keeps the last match of each kind; -1 means none
    // was found, and the asserts stop the case before it is used as an index.
    int pivot = -1, other = -1;
    for (int i = 4; i < kLevelFileBytes; ++i) {
        if (level[i] == 100)
            pivot = i;
        else if (level[i] == 0)
            other = i;
    }
    ASSERT_GE(pivot, 0);
    ASSERT_GE(other, 0);
    // Swapping keeps the same set of cell bytes and changes only where the pivot lies.
    std::swap(level[pivot], level[other]);
    writeFileAtomically((dir / "level/0012.dat").string(), level);
    std::string out =
        runAndCapture(checker + " --assets " + dir.string() + " --matches 5", &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("level/0012.dat: differs from what the generator makes"), std::string::npos)
        << out;

    // A bad byte fails the stage itself, named by mode, number and file.
    level[40] = 200;
    writeFileAtomically((dir / "level/0012.dat").string(), level);
    writeFileAtomically((dir / "level/fake_4007.dat").string(), {0, 0, 0});
    // The moved pivot is still in the file, so the comparison with the generator is skipped: the
    // failure has to come from examining the stages themselves.
    out = runAndCapture(checker + " --assets " + dir.string() + " --skip-reproduce --matches 5",
                        &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("classic stage 12 (level/0012.dat): level/0012.dat: a cell byte"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("trick stage 7 (level/4007.dat): level/fake_4007.dat"), std::string::npos)
        << out;
}

TEST(StageCheckerProgram, HoldsEveryModeToItsCharacter) {
    const fs::path dir = scratch("character");
    fs::copy(kStages, dir, fs::copy_options::recursive);
    const std::string checker = std::string(TC_TEST_BINARY_DIR) + "/tools/stages/stage_checker";
    // A good classic stage, one board drawn freely, shipped as a double and as a shape stage.
    const auto classic = *readWholeFile((dir / "level/0005.dat").string());
    // The file number carries the mode in its thousands: 1005 is double stage 5 and 2005 is shape
    // stage 5. Identical bytes are thus judged by different rules.
    writeFileAtomically((dir / "level/1005.dat").string(), classic);
    writeFileAtomically((dir / "level/2005.dat").string(), classic);
    int status = 0;
    const std::string out = runAndCapture(
        checker + " --assets " + dir.string() + " --skip-reproduce --matches 1", &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("double stage 5 (level/1005.dat): the board is in one part where double "
                       "plays 2 parts"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("shape stage 5 (level/2005.dat): the board is none of the shape pictures"),
              std::string::npos)
        << out;
    // The committed stages themselves raise neither fault.
    EXPECT_EQ(out.find("double stage 6 "), std::string::npos) << out;
    // The same bytes under their own classic number must draw no board fault. The space after
    // "double stage 6" in the check above keeps it from matching stage 60.
    EXPECT_EQ(out.find("classic stage 5 (level/0005.dat): the board"), std::string::npos) << out;
}

// A mistyped option stops the tool with its reason before it draws or checks anything: a
// checker that quietly checked fewer matches, or a sheet that came out empty, would pass for
// a good run.
TEST(StageToolOptions, MistakesAreRefusedWithTheReason) {
    const std::string tools = std::string(TC_TEST_BINARY_DIR) + "/tools/stages/";
    const fs::path dir = scratch("options");
    struct Case {
        std::string command, reason;
    };
    const std::vector<Case> cases = {
        {"stage_checker --cap abc", "--cap abc: needs a whole number"},
        {"stage_checker --cap -5", "--cap -5: needs a whole number"},
        // One counted solution could not tell a second one apart.
        {"stage_checker --cap 1", "--cap 1: needs a whole number from 2"},
        {"stage_checker --matches -1", "--matches -1: needs a whole number"},
        {"stage_checker --threads 0", "--threads 0: needs a whole number"},
        {"stage_sheets --cell 5000", "--cell 5000: needs a whole number of pixels"},
        {"stage_sheets --columns 0", "--columns 0: needs a whole number"},
        {"stage_sheets --from 2x", "--from 2x: needs a stage number"},
        {"stage_sheets --mode spinn", "--mode spinn: no such mode"},
    };
    for (const Case& c : cases) {
        int status = 0;
        const std::string out = runAndCapture(
            tools + c.command + " --assets " + kStages + " --out " + dir.string(), &status);
        // Exactly 2 is required, because a crash or the shell's 127 for a program it can't find
        // would also be nonzero without being a refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.command << "\n" << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.command << "\n" << out;
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "a refused run wrote a sheet";
}

TEST(StageCheckerProgram, HelpSaysWhatItChecks) {
    const std::string checker = std::string(TC_TEST_BINARY_DIR) + "/tools/stages/stage_checker";
    int status = 0;
    const std::string out = runAndCapture(checker + " --help", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // These phrases are matched literally, so rewording the help text means changing them here as
    // well.
    for (const char* part : {"usage: stage_checker", "exactly one solution", "turns and mirror",
                             "within 20 stages", "2 pieces and 8 cells", "--skip-reproduce"})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
}
