// Draws a contact sheet per mode: every stage's opening layout beside its solution, read from
// the stage files as the game reads them.
//   stage_sheets [--assets <folder>] [--out <folder>] [--cell <pixels>] [--columns <n>]
//                [--mode <name>] [--from <stage>] [--to <stage>]
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/stages/lib/ContactSheet.h"
#include "tools/stages/lib/StageReader.h"

namespace fs = std::filesystem;
using namespace tc::stagetools;

namespace {

// A whole number within [low, high], or false: a typo must not turn into a huge or empty sheet.
bool readNumber(const std::string& text, int low, int high, int& out) {
    int n = 0;
    // from_chars skips no spaces and takes no plus sign, and it reports empty text or a number too
    // big for int through error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end check refuses trailing characters: "12px" parses as 12 but stops at the p, so it
    // fails.
    if (error != std::errc() || end != text.data() + text.size() || n < low || n > high)
        return false;
    // Written only on success, so a refused value leaves the caller's default as it was.
    out = n;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string assets = "assets/stages", out = "contact_sheets", onlyMode;
    SheetOptions options;
    // Without --to, the stage loop's std::min cuts this large limit down to the mode's own stage
    // count.
    int from = 1, to = 1 << 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so this runs before the name is looked at; an unknown option
        // in last place also gets this message.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "stage_sheets: %s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (arg == "--assets")
            assets = value;
        else if (arg == "--out")
            out = value;
        else if (arg == "--cell")
            ok = readNumber(value, 2, 64, options.cell);
        else if (arg == "--columns")
            ok = readNumber(value, 1, 1000, options.columns);
        else if (arg == "--mode")
            onlyMode = value;
        else if (arg == "--from")
            ok = readNumber(value, 1, 1000, from);
        else if (arg == "--to")
            ok = readNumber(value, 1, 1000, to);
        else {
            std::fprintf(stderr, "stage_sheets: unknown option %s\n", arg.c_str());
            return 2;
        }
        if (!ok) {
            // Only the four numeric options can clear ok, so the last branch covers both --from
            // and --to. The ranges in these texts must match the readNumber calls above.
            std::fprintf(stderr, "stage_sheets: %s %s: %s\n", arg.c_str(), value.c_str(),
                         arg == "--cell"      ? "needs a whole number of pixels from 2 to 64"
                         : arg == "--columns" ? "needs a whole number from 1 to 1000"
                                              : "needs a stage number from 1 to 1000");
            return 2;
        }
    }
    // An empty onlyMode means every mode. The check comes before any folder is created, so a
    // mistyped mode leaves nothing on disk.
    bool knownMode = onlyMode.empty();
    for (int mode = 0; mode < tc::stage::kModeCount; ++mode)
        knownMode = knownMode || onlyMode == modeName(mode);
    if (!knownMode) {
        std::fprintf(stderr,
                     "stage_sheets: --mode %s: no such mode (classic, double, shape, spin, "
                     "trick, fusion)\n",
                     onlyMode.c_str());
        return 2;
    }
    try {
        fs::create_directories(out);
        for (int mode = 0; mode < tc::stage::kModeCount; ++mode) {
            if (!onlyMode.empty() && onlyMode != modeName(mode)) continue;
            std::vector<SheetStage> stages;
            // With 40 stages, --from 30 --to 1000 runs 30 to 40. If from is past the end, the loop
            // does nothing and drawSheet gets an empty list.
            for (int s = std::max(1, from); s <= std::min(to, tc::stage::stageCount(mode)); ++s) {
                LoadedStage loaded = loadStage(assets, mode, s);
                // An unusable stage costs only its own place in the sheet: its first fault goes to
                // stderr, and the exit code can still be 0.
                if (!loaded.usable) {
                    std::fprintf(stderr, "stage_sheets: %s stage %d left out: %s\n", modeName(mode),
                                 s,
                                 loaded.faults.empty() ? "unreadable" : loaded.faults[0].c_str());
                    continue;
                }
                stages.push_back({mode, s, std::move(loaded.files)});
            }
            const std::string path =
                (fs::path(out) / (std::string(modeName(mode)) + ".png")).string();
            writePng(path, drawSheet(stages, options));
            std::printf("%s: %zu stages\n", path.c_str(), stages.size());
        }
    } catch (const std::exception& e) {
        // Sheets written for earlier modes stay when a later one throws. Exit code 1 means the
        // work failed, 2 a bad command line.
        std::fprintf(stderr, "stage_sheets: %s\n", e.what());
        return 1;
    }
    return 0;
}
