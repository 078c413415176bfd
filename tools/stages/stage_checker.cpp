// Checks every committed stage as the game will read it and fails, naming the stage and the
// fault, unless all of them pass: well-formed files, exactly one solution, a scatter that
// lays every piece off the board, an extra piece that fits nowhere and starts off the board
// (trick, fusion), start turns that matter (spin, fusion), boards true to their mode (two
// parts of 2 pieces and 8 cells in double, a designer's picture in shape, none again within
// 20 stages), no puzzle twice in the game up to turns and mirror images, boards that stay
// varied block after block, piece counts on the mode's curve, no difficulty wall, the match
// board's rounds, and files the generator reproduces byte for byte. Prints the unique share,
// duplicates and variety figures, and solution counts and search effort per stage to a
// report. `stage_checker --help` lists the options.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/Parallel.h"
#include "tools/stages/lib/AtomicFile.h"
#include "tools/stages/lib/Generator.h"
#include "tools/stages/lib/StageReader.h"
#include "tools/stages/lib/StageRules.h"

namespace fs = std::filesystem;
using namespace tc::stagetools;
using namespace tc::stage;

namespace {

// Runs as one long pass over a single list. main parses the options, fills one Result per stage on
// worker threads, and from then on reads that list serially, so the rules that compare stages can
// lean on its order: mode by mode, stage 1 upwards. Every check adds text to one shared fault list
// instead of stopping, so a single run reports as much as it can. The tables go to standard
// output, the faults come last on standard error, and the exit code is 0 for a pass, 1 for faults
// or unreadable inputs, and 2 for a bad command line.
const char* const kHelp =
    "usage: stage_checker [--assets <folder>] [--inputs <folder>] [--cap <n>] [--threads <n>]\n"
    "                     [--report <csv>] [--matches <n>] [--skip-reproduce] [--help]\n"
    "\n"
    "Checks every stage file in <assets> (default assets/stages) as the game reads it and\n"
    "fails, naming the stage and the fault, unless every stage passes: well-formed files,\n"
    "exactly one solution under the mode's rule, a scatter that clears the board, an extra\n"
    "piece (trick, fusion) that fits nowhere and starts off the board, start turns that\n"
    "matter (spin, fusion), double boards in two parts of at least 2 pieces and 8 cells,\n"
    "shape boards from the pictures with none again within 20 stages and at least 150 in\n"
    "all, no puzzle twice in the game up to turns and mirror images, varied boards in\n"
    "every block of 50 stages, piece counts and sizes on the curve, no difficulty wall, the\n"
    "match board's rounds, and files the generator makes again byte for byte. No part of the\n"
    "game (a stage, or one half of a double board) shows another's arrangement; outside\n"
    "shape no board outline comes twice in a mode or more than twice in the game. Per mode\n"
    "the median effort per block of 50 stages never falls and is clearly highest in the last\n"
    "block, every stage after the 100th has a dead end, and every block of ten ends on its\n"
    "hardest stage; the report prints that curve.\n"
    "\n"
    "  --assets <folder>   the stage files (board/, level/)\n"
    "  --inputs <folder>   seed.txt, curves.txt, pictures.txt (default: the assets folder)\n"
    "  --cap <n>           solutions counted per stage, 2 or more (default 2)\n"
    "  --threads <n>       worker threads (default: all cores)\n"
    "  --report <csv>      write the per-stage figures to a CSV file\n"
    "  --matches <n>       seeded matches played on the match board (default 200)\n"
    "  --skip-reproduce    do not regenerate and compare the files\n"
    "  --help              this text\n";

// A stage harder than this many times the hardest of the ten before it is a wall.
constexpr double kWallFactor = 4.0;

// One stage's slot in the result list. Mode and stage are set before the workers start; the worker
// that gets the slot fills in the rest, and later passes only read it.
struct Result {
    int mode = 0, stage = 0;
    LoadedStage loaded;
    // Keeps its default values when the loaded stage is not usable, because the exam is then not
    // run.
    StageExam exam;
};

// A whole number within [low, high]; anything else stops the run before it checks less than
// it was asked to.
template <typename T>
T wholeNumber(const std::string& option, const std::string& text, T low, T high) {
    // from_chars skips no spaces and takes no plus sign, and it stops at the first character that
    // does not belong. The test that it ended at the end of the text therefore turns away "12x",
    // where the 12 alone would parse. Empty text and numbers too big for T come back as an error,
    // and the range test covers the rest: with limits 1 and 256, both 0 and 257 throw.
    T n{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < low || n > high)
        throw std::invalid_argument(option + " " + text + ": needs a whole number from " +
                                    std::to_string(low) + " to " + std::to_string(high));
    return n;
}

// The steady clock keeps a change of the system time during a long run from distorting the figure.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = "assets/stages", inputs, reportPath;
    // Two is enough to settle uniqueness: finding a second solution already proves that a stage
    // has more than one, while a higher cap only makes the reported counts fuller.
    std::uint64_t cap = 2;
    int threads = tc::parallel::defaultThreadCount();
    int matches = 200;
    bool reproduce = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options are handled from left to right, so help wins over whatever follows it, but a bad
        // option before it has already ended the run with code 2.
        if (arg == "--help" || arg == "-h") {
            std::printf("%s", kHelp);
            return 0;
        }
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read the value as an option. It must be called once at most per option, and it throws
        // when the command line ends too early.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        try {
            if (arg == "--assets")
                assets = value();
            else if (arg == "--inputs")
                inputs = value();
            else if (arg == "--cap")
                cap = wholeNumber<std::uint64_t>(arg, value(), 2, 1000000);
            else if (arg == "--threads")
                threads = wholeNumber(arg, value(), 1, 256);
            else if (arg == "--report")
                reportPath = value();
            else if (arg == "--matches")
                matches = wholeNumber(arg, value(), 0, 100000);
            else if (arg == "--skip-reproduce")
                reproduce = false;
            else
                throw std::invalid_argument("unknown option " + arg);
        } catch (const std::exception& e) {
            std::fprintf(stderr,
                         "stage_checker: %s\nusage: stage_checker [--assets <folder>] [--inputs "
                         "<folder>] [--cap <n>] [--threads <n>] [--report <csv>] [--matches <n>] "
                         "[--skip-reproduce] [--help]\n",
                         e.what());
            return 2;
        }
    }
    // Settled only after the whole command line is read, so --assets and --inputs may come in
    // either order.
    if (inputs.empty()) inputs = assets;
    const auto started = std::chrono::steady_clock::now();

    DesignInputs design;
    // Without the curves and pictures there is nothing to hold the stages to, so this failure ends
    // the run at once instead of joining the fault list.
    try {
        design = readDesignInputs(inputs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stage_checker: %s\n", e.what());
        return 1;
    }

    // The order built here, modes ascending and stages from 1 with no gaps, is relied on further
    // down: by the rules that report the later of two stages, by the climb and by the ten-stage
    // look back.
    std::vector<Result> results;
    for (int mode = 0; mode < kModeCount; ++mode)
        for (int s = 1; s <= stageCount(mode); ++s) results.push_back({mode, s, {}, {}});
    std::atomic<int> done{0};
    std::mutex printLock;
    // Each call writes only to results[i], so the workers need no lock for their findings. The
    // vector must not grow or shrink while they run.
    tc::parallel::forEach(static_cast<int>(results.size()), threads, [&](int i) {
        Result& r = results[i];
        r.loaded = loadStage(assets, r.mode, r.stage);
        // Only a stage that loaded as usable is examined; for the others the loader's own faults
        // are what gets reported.
        if (r.loaded.usable) r.exam = examineStage(r.mode, r.stage, r.loaded.files, cap);
        // Keeps the value this increment returned instead of reading the counter again. Each
        // worker thus sees a different number, and exactly one of them sees the total and prints
        // the last progress line.
        const int d = ++done;
        if (d % 500 == 0 || d == static_cast<int>(results.size())) {
            std::lock_guard<std::mutex> lock(printLock);
            std::fprintf(stderr, "checked %d of %zu stages\n", d, results.size());
        }
    });

    std::vector<std::string> faults;
    auto stageFault = [&](const Result& r, const std::string& what) {
        faults.push_back(std::string(modeName(r.mode)) + " stage " + std::to_string(r.stage) +
                         " (" + levelFileName(r.mode, r.stage) + "): " + what);
    };
    // Faults are gathered here, after the workers are done, so their order follows the stage list
    // and not the timing of the threads.
    for (const Result& r : results) {
        for (const auto& f : r.loaded.faults) stageFault(r, f);
        for (const auto& f : r.exam.faults) stageFault(r, f);
    }

    for (const auto& f : checkMatchBoard(assets, matches)) faults.push_back("match board: " + f);

    // Across stages: no puzzle twice in the whole game, the shape mode's pictures spread out,
    // and boards that keep their variety.
    std::vector<StageRef> usable, shapeStages;
    for (const Result& r : results) {
        if (!r.loaded.usable) continue;
        // Stores a pointer into results, not a copy of the files. It stays valid because the
        // vector keeps its size from here to the end of main.
        usable.push_back({r.mode, r.stage, &r.loaded.files});
        // Mode 2 is the one whose boards must come from the designer's pictures. Copying the entry
        // just added keeps this list in stage order, which the picture spacing rule needs.
        if (r.mode == 2) shapeStages.push_back(usable.back());
    }
    // These counters are filled through pointers by the calls below and are printed in the
    // summary, also when they are zero.
    int duplicates = 0, partRepeats = 0, sharedOutlines = 0, picturesUsed = 0, picturesTooSoon = 0;
    for (auto& f : duplicateFaults(usable, &duplicates)) faults.push_back(std::move(f));
    for (auto& f : partRepeatFaults(usable, &partRepeats)) faults.push_back(std::move(f));
    for (auto& f : outlineFaults(usable, &sharedOutlines)) faults.push_back(std::move(f));
    for (auto& f : pictureFaults(shapeStages, design.pictures, &picturesUsed, &picturesTooSoon))
        faults.push_back(std::move(f));
    // The index needs a name: repeats() returns a reference into it, and a temporary built inside
    // the loop header could be gone before the loop reads its first entry.
    const PictureIndex pictureIndex(design.pictures);
    for (const auto& f : pictureIndex.repeats()) faults.push_back("pictures.txt: " + f);
    if (picturesUsed < kMinPictures)
        faults.push_back("shape: " + std::to_string(picturesUsed) +
                         " different pictures where at least " + std::to_string(kMinPictures) +
                         " are wanted");
    // Variety per block of stages and mode; boards the generator grows must not settle into
    // round blobs.
    struct VarietyRow {
        int mode, first;
        BlockVariety v;
    };
    std::vector<VarietyRow> variety;
    for (int mode = 0; mode < kModeCount; ++mode) {
        // Blocks start at stages 1, 51, 101 and so on, and the last one may be shorter. Unusable
        // stages are left out of the figures, so a block can hold fewer boards than stages.
        for (int first = 1; first <= stageCount(mode); first += kVarietyBlock) {
            std::vector<BoardFigures> figures;
            for (const Result& r : results)
                if (r.mode == mode && r.loaded.usable && r.stage >= first &&
                    r.stage < first + kVarietyBlock)
                    figures.push_back(boardFigures(r.loaded.files.board));
            // A row is stored for every block, even one without a usable board, because the
            // variety table at the end prints from this list.
            variety.push_back({mode, first, blockVariety(figures)});
            const BlockVariety& v = variety.back().v;
            // Shape mode is exempt, since its outlines are the designer's choice and not grown.
            // The test on v.stages keeps a block with no usable boards from being blamed for a
            // share of zero. Exactly 40% passes: 20 shaped boards of 50 are enough, 19 are not.
            if (mode != 2 && v.stages > 0 && v.shaped < kMinShapedShare) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "%s stages %d to %d: only %.0f%% of the boards are shaped (at least "
                              "%.0f%% wanted): too many round blobs",
                              modeName(mode), first, first + v.stages - 1, 100 * v.shaped,
                              100 * kMinShapedShare);
                faults.push_back(text);
            }
        }
    }

    // The curve: piece counts and sizes where the mode's curve puts them (in spin and fusion
    // one piece more or less is the generator's way out of bad seeded turns), every control
    // point reached, and no stage far harder than the ones before.
    for (const Result& r : results) {
        if (!r.loaded.usable) continue;
        const StageParams p = paramsFor(design.curves[r.mode], r.stage);
        // Where the curve asks for 8 pieces, a mode that turns pieces may have 7, 8 or 9, and any
        // other mode must have 8.
        const int slack = modeTurnsPieces(r.mode) ? 1 : 0;
        if (std::abs(r.exam.pieces - p.pieces) > slack)
            stageFault(r, std::to_string(r.exam.pieces) + " pieces where the curve asks for " +
                              std::to_string(p.pieces));
        for (const SolvedPiece& piece : solvedPieces(r.loaded.files.level)) {
            const int size = static_cast<int>(piece.cells.size());
            if (size < p.smallest || size > p.largest) {
                stageFault(r, "a piece of " + std::to_string(size) +
                                  " cells where the curve asks for " + std::to_string(p.smallest) +
                                  " to " + std::to_string(p.largest));
                // One fault per stage is enough here; a stage with several pieces out of range
                // names only the first.
                break;
            }
        }
    }
    for (int mode = 0; mode < kModeCount; ++mode) {
        for (const CurvePoint& point : design.curves[mode].points) {
            // A control point past the mode's last stage only steers the slope towards it, so no
            // stage could show its values.
            if (point.stage > stageCount(mode)) continue;
            const StageParams p = paramsFor(design.curves[mode], point.stage);
            // Compares what the block really plays with the point's own figures, rounded in two
            // ways: piece counts go down, sizes go to the nearest. A point of 6.5 pieces and a
            // smallest size of 4.6 is thus met by 6 pieces and size 5. The tiny 1e-9 lifts a count
            // such as 6.9999999999 over the edge, so that it is read as 7 and not as 6.
            if (p.pieces != static_cast<int>(std::floor(point.pieces + 1e-9)) ||
                p.smallest != static_cast<int>(std::lround(point.smallest)) ||
                p.largest != static_cast<int>(std::lround(point.largest)))
                faults.push_back("curves.txt: the " + std::string(modeName(mode)) +
                                 " point at stage " + std::to_string(point.stage) +
                                 " is never reached: its block plays " + std::to_string(p.pieces) +
                                 " pieces of " + std::to_string(p.smallest) + " to " +
                                 std::to_string(p.largest) + " cells");
        }
    }
    // The climb per mode: block medians that never fall, a clearly hardest last block, dead
    // ends in every later stage and every saw-tooth block ending on its hardest stage.
    std::vector<std::vector<std::uint64_t>> curves(kModeCount);
    for (int mode = 0; mode < kModeCount; ++mode) {
        std::vector<std::uint64_t> efforts;
        std::vector<int> pieces;
        // Every stage is added, unusable ones too, because climbFaults takes the position in the
        // list as the stage number: entry 0 is stage 1. Skipping one would shift all the stages
        // after it.
        for (const Result& r : results)
            if (r.mode == mode) efforts.push_back(r.exam.effort), pieces.push_back(r.exam.pieces);
        for (auto& f : climbFaults(mode, efforts, pieces, design.curves[mode].block, &curves[mode]))
            faults.push_back(std::move(f));
    }
    std::map<int, double> worstJump;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        // The first ten stages of a mode have no full ten before them. Skipping them also keeps i
        // - 10 from going below zero or reaching back into the previous mode, as each mode's
        // stages lie side by side in results.
        if (r.stage <= 10) continue;
        // Starting at 1 keeps the division below from ever dividing by zero.
        std::uint64_t before = 1;
        for (std::size_t k = i - 10; k < i; ++k) before = std::max(before, results[k].exam.effort);
        const double jump = double(r.exam.effort) / before;
        worstJump[r.mode] = std::max(worstJump[r.mode], jump);
        // With a hardest effort of 100 in the ten stages before, 400 still passes and 401 is a
        // wall. The largest ratio of each mode is kept either way, for the "max jump" column.
        if (jump > kWallFactor)
            stageFault(r, "a wall: effort " + std::to_string(r.exam.effort) + " after at most " +
                              std::to_string(before) + " in the ten stages before");
    }
    // Read before the generator runs, so that the summary can give the two times apart.
    const double checkSeconds = seconds(started);

    // The committed files are exactly what the generator makes from the committed inputs.
    double reproduceSeconds = 0;
    if (reproduce) {
        const auto t0 = std::chrono::steady_clock::now();
        // A generator that throws becomes one more fault, so the report and the tables are still
        // produced.
        try {
            // The empty last argument stands where the generator program passes its progress
            // callback. The result pairs each file name, folder included, with the bytes it should
            // hold.
            const auto files = setFiles(generateAll(design, threads, {}));
            int differing = 0;
            for (const auto& [name, bytes] : files) {
                const auto committed = readWholeFile(assets + "/" + name);
                if (!committed || *committed != bytes) {
                    // Only the first 20 files are named, and the rest are added up after the loop:
                    // 23 differing files give 20 faults and one line saying "3 more files differ".
                    // A changed seed could otherwise bury every other fault.
                    if (++differing <= 20)
                        faults.push_back(name + ": differs from what the generator makes" +
                                         (committed ? "" : " (missing)"));
                }
            }
            // The loop above goes from generated names to committed files and cannot see a file
            // that has no generated counterpart, so this one goes the other way. Files without the
            // .dat ending are ignored, and a folder that does not exist is passed over, since its
            // files already count as missing.
            for (const char* folder : {"board", "level"}) {
                if (!fs::is_directory(fs::path(assets) / folder)) continue;
                for (const auto& e : fs::directory_iterator(fs::path(assets) / folder)) {
                    const std::string name =
                        std::string(folder) + "/" + e.path().filename().string();
                    if (e.path().extension() == ".dat" && !files.count(name))
                        faults.push_back(name + ": not made by the generator (a stray file)");
                }
            }
            if (differing > 20)
                faults.push_back(std::to_string(differing - 20) + " more files differ");
        } catch (const std::exception& e) {
            faults.push_back(std::string("the generator failed: ") + e.what());
        }
        reproduceSeconds = seconds(t0);
    }

    // Written whether or not faults were found, so the figures of a failing set can be studied. It
    // has to come before the fault list is printed, because a failed write adds a fault of its
    // own.
    if (!reportPath.empty()) {
        std::string csv = "mode,stage,board,pieces,cells,solutions,count,effort,turned\n";
        for (const Result& r : results) {
            csv += std::string(modeName(r.mode)) + "," + std::to_string(r.stage) + "," +
                   std::to_string(r.loaded.files.level.boardNumber) + "," +
                   std::to_string(r.exam.pieces) + "," + std::to_string(r.exam.boardCells) + "," +
                   std::to_string(r.exam.solutions) + "," +
                   (r.exam.countComplete ? "complete" : "stopped at the limit") + "," +
                   std::to_string(r.exam.effort) + "," + std::to_string(r.exam.turnedPieces) + "\n";
        }
        try {
            writeFileAtomically(reportPath, std::vector<std::uint8_t>(csv.begin(), csv.end()));
        } catch (const std::exception& e) {
            faults.push_back(e.what());
        }
    }

    std::printf("%-8s %6s %8s %10s %12s %12s %10s %8s\n", "mode", "stages", "unique", "pieces",
                "effort first", "effort last", "max jump", "turned");
    for (int mode = 0; mode < kModeCount; ++mode) {
        std::vector<const Result*> rs;
        for (const Result& r : results)
            if (r.mode == mode) rs.push_back(&r);
        // minPieces starts above any expected count so that the first stage replaces it.
        int unique = 0, minPieces = 99, maxPieces = 0, turned = 0, pieceTotal = 0;
        for (const Result* r : rs) {
            turned += r->exam.turnedPieces;
            pieceTotal += r->exam.pieces;
            // A count of 1 proves a single solution only if the search ran to its end; one that
            // stopped early might have missed a second.
            unique += (r->exam.solutions == 1 && r->exam.countComplete) ? 1 : 0;
            minPieces = std::min(minPieces, r->exam.pieces);
            maxPieces = std::max(maxPieces, r->exam.pieces);
        }
        // Median effort of the first and the last tenth of the mode's stages.
        auto median = [&](std::size_t from, std::size_t to) {
            std::vector<std::uint64_t> e;
            for (std::size_t i = from; i < to; ++i) e.push_back(rs[i]->exam.effort);
            // Sorts a copy of the efforts, leaving rs in stage order for the next call. An even
            // count gives the upper of the two middle values: 3, 5, 8, 9 gives 8.
            std::sort(e.begin(), e.end());
            return e.empty() ? 0 : e[e.size() / 2];
        };
        // At least one stage, so that a mode with fewer than ten still has a first and a last
        // group; 200 stages give groups of 20.
        const std::size_t tenth = std::max<std::size_t>(1, rs.size() / 10);
        char pieces[32];
        std::snprintf(pieces, sizeof pieces, "%d-%d", minPieces, maxPieces);
        char turnedShare[16] = "-";
        // Other modes keep the dash, which tells "does not apply" from a real share of 0%.
        if (modeTurnsPieces(mode))
            std::snprintf(turnedShare, sizeof turnedShare, "%.0f%%",
                          100.0 * turned / std::max(1, pieceTotal));
        std::printf("%-8s %6zu %7.1f%% %10s %12llu %12llu %9.1fx %8s\n", modeName(mode), rs.size(),
                    100.0 * unique / std::max<std::size_t>(1, rs.size()), pieces,
                    static_cast<unsigned long long>(median(0, tenth)),
                    static_cast<unsigned long long>(median(rs.size() - tenth, rs.size())),
                    worstJump[mode], turnedShare);
    }
    std::printf("duplicates: %d (solved arrangements alike up to turns and mirror images)\n",
                duplicates);
    std::printf(
        "parts again: %d (a stage or a double half whose arrangement another part shows); "
        "outlines shared outside shape: %d (at most %d uses in a mode, %d in the game)\n",
        partRepeats, sharedOutlines, kOutlineUsesPerMode, kOutlineUsesInGame);
    std::printf("\neffort curve (median search effort per block of %d stages):\n", kClimbBlock);
    for (int mode = 0; mode < kModeCount; ++mode) {
        std::printf("%-8s", modeName(mode));
        for (std::size_t b = 0; b < curves[mode].size(); ++b) {
            // Starts a new row after every ten blocks, indented by the width of the mode column;
            // testing b first avoids a break before the first value.
            if (b && b % 10 == 0) std::printf("\n%-8s", "");
            std::printf(" %6llu", static_cast<unsigned long long>(curves[mode][b]));
        }
        std::printf("\n");
    }
    std::printf(
        "shape pictures: %d different (at least %d wanted); %d stages draw one again "
        "within %d stages\n",
        picturesUsed, kMinPictures, picturesTooSoon, kPictureGap);
    std::printf(
        "\nvariety per block of %d stages: hull gap (mean share of the convex hull that is "
        "not board) / boards with a hole / arms (mean share of cells in no 2x2 square) / "
        "shaped boards\n",
        kVarietyBlock);
    for (int mode = 0; mode < kModeCount; ++mode) {
        std::printf("%-8s", modeName(mode));
        int column = 0;
        for (const VarietyRow& row : variety) {
            // The rows of all modes share one list, so column counts only those printed for this
            // mode and gives the line break after every fifth.
            if (row.mode != mode) continue;
            if (column && column % 5 == 0) std::printf("\n%-8s", "");
            std::printf("  %4d: %2.0f/%2.0f/%2.0f/%3.0f%%", row.first, 100 * row.v.hullGap,
                        100 * row.v.withHoles, 100 * row.v.arms, 100 * row.v.shaped);
            ++column;
        }
        std::printf("\n");
    }
    std::printf(
        "checked %zu stages and the match board in %.2f s (solution cap %llu, %d "
        "threads)",
        results.size(), checkSeconds, static_cast<unsigned long long>(cap), threads);
    if (reproduce) std::printf("; regenerated and compared every file in %.2f s", reproduceSeconds);
    std::printf("\n");

    // Faults go to standard error after all the tables, so they stand at the end of a terminal run
    // and stay apart from redirected figures.
    if (!faults.empty()) {
        for (const auto& f : faults) std::fprintf(stderr, "FAULT %s\n", f.c_str());
        std::fprintf(stderr, "stage_checker: %zu faults\n", faults.size());
        return 1;
    }
    std::printf("all stages pass\n");
    return 0;
}
