// The rules that hold stages against each other and against their mode: a small fixture per
// rule showing the fault it catches, and the same fixture put right passing.
#include <gtest/gtest.h>

#include "FaultList.h"

#include "tools/stages/lib/StageRules.h"

using namespace tc::stagetools;
using namespace tc::stage;

namespace {

// Solved pieces drawn as rows of digits (piece numbers) and '.', top row first; the first
// cell of each piece in file order is its pivot. The picture's bottom left cell lands on
// (left, bottom).
StageFiles drawn(const std::vector<std::string>& rows, int left, int bottom) {
    StageFiles s;
    s.board.offBoard.fill(true);
    s.level.boardNumber = 5;
    bool pivotSet[kMaxPieces] = {};
    for (int x = 0; x < 12; ++x) {
        for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
            if (x >= static_cast<int>(rows[i].size()) || rows[i][x] == '.') continue;
            const int piece = rows[i][x] - '0';
            const int c = left + x, r = bottom + static_cast<int>(rows.size()) - 1 - i;
            s.board.offBoard[cellIndex(c, r)] = false;
            s.level.cells[cellIndex(c, r)] =
                static_cast<std::uint8_t>(pivotSet[piece] ? piece : kPivotBase + piece);
            pivotSet[piece] = true;
        }
    }
    return s;
}

using stagetest::hasFault;
using stagetest::join;

// An arrangement with no symmetry of its own, so that each of its images is a new layout.
const std::vector<std::string> kLopsided = {
    "0011.",
    "00122",
    "3332.",
};

}  // namespace

TEST(StageRules, TurnedAndMirroredCopiesAreTheSamePuzzleInEveryMode) {
    const StageFiles original = drawn(kLopsided, 3, 11);
    struct Case {
        const char* what;
        std::vector<std::string> rows;
    };
    const Case copies[] = {
        {"turned a quarter", {"300", "300", "311", "221", ".2."}},
        {"mirrored", {".1100", "22100", ".2333"}},
        {"turned half and mirrored", {"3332.", "00122", "0011."}},
    };
    for (const Case& c : copies) {
        SCOPED_TRACE(c.what);
        const StageFiles copy = drawn(c.rows, 5, 8);
        EXPECT_EQ(arrangementKey(copy), arrangementKey(original));
        // The copy as a spin stage after a classic one, and as a trick stage with an extra
        // piece of its own: both the same puzzle again.
        StageFiles trick = copy;
        FakePiece extra;
        extra.cells[12] = extra.cells[13] = true;
        trick.fake = extra;
        for (const StageRef& second : {StageRef{3, 40, &copy}, StageRef{4, 7, &trick}}) {
            int duplicates = -1;
            const auto faults = duplicateFaults({{0, 12, &original}, second}, &duplicates);
            EXPECT_EQ(duplicates, 1);
            EXPECT_TRUE(hasFault(faults, "the same puzzle as classic stage 12")) << join(faults);
        }
    }
    // The same board cut differently is another puzzle.
    const StageFiles recut = drawn({"0011.", "00111", "2221."}, 3, 11);
    int duplicates = -1;
    EXPECT_TRUE(duplicateFaults({{0, 12, &original}, {0, 13, &recut}}, &duplicates).empty());
    EXPECT_EQ(duplicates, 0);
}

TEST(StageRules, ASecondSolutionIsAFault) {
    // A row of five: the domino and the bar of three change places.
    const StageExam twice = examineStage(0, 1, drawn({"00111"}, 4, 12), 2);
    EXPECT_TRUE(hasFault(twice.faults, "more than one solution")) << join(twice.faults);
    EXPECT_EQ(twice.solutions, 2u);
    // A cell on top turns the domino into an L that fits at the left end only.
    const StageExam once = examineStage(0, 1, drawn({"0....", "00111"}, 4, 12), 2);
    EXPECT_FALSE(hasFault(once.faults, "more than one solution")) << join(once.faults);
    EXPECT_EQ(once.solutions, 1u);
}

TEST(StageRules, DoublePartsNeedTwoPiecesAndEightCells) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool fault;
    };
    const Case cases[] = {
        {"one piece on the right", {"0011.2222", "0111..222"}, true},
        {"seven cells on the right", {"0011.2233", "0111..233"}, true},
        {"both parts big enough", {"0011.2233", "0111.2233"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StageExam exam = examineStage(1, 1, drawn(c.rows, 2, 11), 2);
        EXPECT_EQ(hasFault(exam.faults, "fewer than 2 pieces and 8 cells"), c.fault)
            << join(exam.faults);
    }
}

TEST(StageRules, TheExtraPieceMustStartOffTheBoard) {
    // The extra piece stands on cells (2, 2), (3, 2) and (3, 3) before the scatter moves it.
    FakePiece extra;
    extra.cells[12] = extra.cells[13] = extra.cells[18] = true;
    for (int bottom : {3, 6}) {
        SCOPED_TRACE(bottom);
        StageFiles s = drawn({"0011", "0001"}, 1, bottom);
        s.fake = extra;
        const StageExam exam = examineStage(4, 1, s, 2);
        EXPECT_EQ(hasFault(exam.faults, "starts on the board at cell (3, 3)"), bottom == 3)
            << join(exam.faults);
    }
}

TEST(StageRules, APictureComesBackOnlyAfterTwentyStages) {
    Picture boot{"boot", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}, 3, 3};
    Picture bar{"bar", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 4, 1};
    const std::vector<Picture> pictures = {boot, bar};
    auto stageOf = [](const std::vector<std::string>& rows, int left) {
        return drawn(rows, left, 10);
    };
    const StageFiles bootStage = stageOf({"0..", "0..", "011"}, 2);
    const StageFiles mirroredBoot = stageOf({"..0", "..0", "110"}, 6);
    const StageFiles barStage = stageOf({"0011"}, 3);
    const StageFiles stray = stageOf({"00", "11"}, 3);
    struct Case {
        const char* what;
        std::vector<StageRef> stages;
        int tooSoon, used;
        const char* fault;
    };
    const Case cases[] = {
        {"the mirror image 14 stages later",
         {{2, 1, &bootStage}, {2, 2, &barStage}, {2, 15, &mirroredBoot}},
         1,
         2,
         "shape stage 15 (level/2015.dat): picture \"boot\" again after stage 1"},
        {"20 stages later", {{2, 1, &bootStage}, {2, 21, &bootStage}}, 1, 1, "within 20 stages"},
        {"21 stages later", {{2, 1, &bootStage}, {2, 22, &mirroredBoot}}, 0, 1, nullptr},
        {"no picture at all", {{2, 3, &stray}}, 0, 0, "none of the shape pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int used = -1, tooSoon = -1;
        const auto faults = pictureFaults(c.stages, pictures, &used, &tooSoon);
        EXPECT_EQ(tooSoon, c.tooSoon);
        EXPECT_EQ(used, c.used);
        if (c.fault)
            EXPECT_TRUE(hasFault(faults, c.fault)) << join(faults);
        else
            EXPECT_TRUE(faults.empty()) << join(faults);
    }
    // A letter is never mirrored, and a picture drawn twice is refused.
    Picture letterL = boot;
    letterL.name = "letter L";
    EXPECT_EQ(PictureIndex({letterL}).find(boardCells(mirroredBoot.board)), -1);
    EXPECT_EQ(PictureIndex({boot}).find(boardCells(mirroredBoot.board)), 0);
    Picture turnedBar{"stick", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, 1, 4};
    const PictureIndex twice({boot, bar, turnedBar});
    ASSERT_EQ(twice.repeats().size(), 1u);
    EXPECT_NE(twice.repeats()[0].find("\"stick\" is picture \"bar\" again"), std::string::npos);
}

TEST(StageRules, BoardFiguresTellShapesFromBlobs) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        double hullGap;
        int holes;
        double arms;
        bool shaped;
    };
    const Case cases[] = {
        {"square", {"0011", "0011", "2233", "2233"}, 0.0, 0, 0.0, false},
        {"ring", {"000", "1.0", "111"}, 1.0 - 8.0 / 9.0, 1, 1.0, true},
        {"plus", {".0.", "000", ".1.", ".1."}, 1.0 - 6.0 / 9.0, 0, 1.0, true},
        {"square with a bite", {"0011", "..11", "..33", "2233"}, 4.0 / 16.0, 0, 4.0 / 12.0, true},
        {"square with a hole", {"0011", "0.11", "0.33", "2233"}, 2.0 / 16.0, 1, 6.0 / 14.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BoardFigures f = boardFigures(drawn(c.rows, 3, 9).board);
        EXPECT_NEAR(f.hullGap, c.hullGap, 1e-9);
        EXPECT_EQ(f.holes, c.holes);
        EXPECT_NEAR(f.arms, c.arms, 1e-9);
        EXPECT_EQ(isShaped(f), c.shaped);
    }
    // Two parts: each part's own hull, not the gap between them.
    EXPECT_NEAR(boardFigures(drawn({"00.11", "00.11"}, 3, 9).board).hullGap, 0.0, 1e-9);
    const BlockVariety v = blockVariety({boardFigures(drawn(cases[0].rows, 3, 9).board),
                                         boardFigures(drawn(cases[1].rows, 3, 9).board)});
    EXPECT_EQ(v.stages, 2);
    EXPECT_NEAR(v.shaped, 0.5, 1e-9);
    EXPECT_NEAR(v.withHoles, 0.5, 1e-9);
}

TEST(StageRules, NoPartShowsAnotherPartsArrangement) {
    // A double board whose halves are one arrangement.
    const StageFiles twins = drawn({"0011.2233", "0111.2333"}, 1, 9);
    // A classic stage that is the right half of a double board, and one that is new.
    const StageFiles half = drawn({"300", "300", "311", "221", ".2."}, 5, 8);
    const StageFiles halfAndMore = drawn({"0011..33", "00122.3.", "3332..33"}, 0, 9);
    const StageFiles fresh = drawn({"0011", "0221"}, 3, 11);
    const StageFiles halfOf = drawn({"0011.", "00122", "3332."}, 3, 11);
    struct Case {
        const char* what;
        std::vector<StageRef> stages;
        const char* fault;  // null: no fault
    };
    const Case cases[] = {
        {"the halves of one double stage",
         {{1, 44, &twins}},
         "double stage 44 (level/1044.dat) part 2: the same arrangement as double stage 44 "
         "(level/1044.dat) part 1"},
        {"a whole stage as a double half",
         {{0, 21, &halfOf}, {1, 130, &halfAndMore}},
         "double stage 130 (level/1130.dat) part 1: the same arrangement as classic stage 21"},
        {"a turned copy in another mode",
         {{0, 21, &halfOf}, {3, 41, &half}},
         "spin stage 41 (level/3041.dat): the same arrangement as classic stage 21"},
        {"different puzzles", {{0, 21, &halfOf}, {0, 22, &fresh}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int repeats = -1;
        const auto faults = partRepeatFaults(c.stages, &repeats);
        EXPECT_EQ(repeats, c.fault ? 1 : 0) << join(faults);
        if (c.fault) {
            EXPECT_TRUE(hasFault(faults, c.fault)) << join(faults);
        }
    }
}

TEST(StageRules, AnOutlineOnceInAModeAndTwiceInTheGame) {
    // One outline cut three ways, and another outline.
    const StageFiles a = drawn({"0011", "0011"}, 3, 11);
    const StageFiles b = drawn({"0000", "1111"}, 6, 9);
    const StageFiles c = drawn({"0111", "0011"}, 1, 12);
    const StageFiles other = drawn({"0011", "001."}, 3, 11);
    const StageFiles doubleTwins = drawn({"0011.2233", "0011.2233"}, 1, 9);
    struct Case {
        const char* what;
        std::vector<StageRef> stages;
        int shared;
        const char* fault;  // null: no fault
    };
    const Case cases[] = {
        {"twice in classic",
         {{0, 21, &a}, {0, 23, &b}},
         1,
         "classic stage 23 (level/0023.dat): the board outline of classic stage 21"},
        {"in two modes", {{0, 21, &a}, {3, 2, &b}}, 1, nullptr},
        {"in three modes",
         {{0, 21, &a}, {3, 2, &b}, {5, 2, &c}},
         1,
         "fusion stage 2 (level/5002.dat): a board outline already used by classic stage 21"},
        {"both halves of a double board",
         {{1, 52, &doubleTwins}},
         1,
         "double stage 52 (level/1052.dat) part 2: the board outline of double stage 52"},
        // Shape pictures keep their own rule.
        {"shape stages", {{2, 1, &a}, {2, 30, &b}, {2, 60, &c}, {0, 5, &other}}, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int shared = -1;
        const auto faults = outlineFaults(k.stages, &shared);
        EXPECT_EQ(shared, k.shared);
        if (k.fault) {
            EXPECT_TRUE(hasFault(faults, k.fault)) << join(faults);
        } else {
            EXPECT_TRUE(faults.empty()) << join(faults);
        }
        // The generator's book of uses refuses exactly what the checker faults.
        OutlineUses uses;
        bool refused = false;
        for (const StageRef& s : k.stages) {
            const auto outlines = partOutlineKeys(*s.files);
            refused |= !uses.allows(s.mode, outlines);
            uses.add(s.mode, outlines);
        }
        EXPECT_EQ(refused, k.fault != nullptr);
    }
}

TEST(StageRules, EveryModeClimbs) {
    // 150 stages of 5 pieces in saw-tooth blocks of ten: efforts 10 + p and a last stage of
    // 30, so the block medians are 15, 15 and, raised, 25 in the third block.
    auto climbing = [] {
        std::vector<std::uint64_t> e;
        for (int s = 0; s < 150; ++s) {
            const int p = s % 10;
            e.push_back(p == 9 ? 30 : 10 + p + (s >= 100 && p >= 4 ? 10 : 0));
        }
        return e;
    };
    const std::vector<int> pieces(150, 5);
    std::vector<std::uint64_t> medians;
    EXPECT_TRUE(climbFaults(0, climbing(), pieces, 10, &medians).empty())
        << join(climbFaults(0, climbing(), pieces, 10, nullptr));
    EXPECT_EQ(medians, (std::vector<std::uint64_t>{15, 15, 25}));

    struct Case {
        const char* what;
        void (*damage)(std::vector<std::uint64_t>&);
        const char* fault;
    };
    const Case cases[] = {
        {"a block falls",
         [](std::vector<std::uint64_t>& e) {
             for (int s = 50; s < 100; ++s) e[s] = s % 10 == 9 ? 30 : 5;
         },
         "classic stages 51 to 100: the median effort falls to 5 from 15"},
        {"the last block no harder",
         [](std::vector<std::uint64_t>& e) {
             for (int s = 100; s < 150; ++s) e[s] = e[s - 50];
         },
         "classic stages 101 to 150: the median effort 15 is not clearly the hardest"},
        {"no dead end after stage 100", [](std::vector<std::uint64_t>& e) { e[120] = 5; },
         "classic stage 121 (level/0121.dat): no dead end at all"},
        {"a block of ten ends below its hardest", [](std::vector<std::uint64_t>& e) { e[33] = 31; },
         "classic stage 40 (level/0040.dat): effort 30 ends its block below stage 34's 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto efforts = climbing();
        c.damage(efforts);
        const auto faults = climbFaults(0, efforts, pieces, 10, nullptr);
        EXPECT_TRUE(hasFault(faults, c.fault)) << join(faults);
    }
    // A stage of the first hundred may go straight through.
    auto early = climbing();
    early[20] = 5;
    EXPECT_TRUE(climbFaults(0, early, pieces, 10, nullptr).empty());
}
