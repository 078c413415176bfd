// Makes every stage file from the designer's inputs in assets/stages (seed.txt, curves.txt,
// pictures.txt) and writes the ones that changed into <out>/board and <out>/level.
//   stage_generator [--inputs <folder>] [--out <folder>] [--threads <n>]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "core/Parallel.h"
#include "tools/stages/lib/AtomicFile.h"
#include "tools/stages/lib/Generator.h"

namespace fs = std::filesystem;
using namespace tc::stagetools;

// Builds the whole stage set in memory first and only then touches the output folders, so inputs
// that fail to read or a generator that throws leave the old files as they were. After that it
// makes the folders match the set: changed files are written, equal ones left alone, leftover ones
// removed. The exit code is 2 for a bad command line and 1 for any exception.
int main(int argc, char** argv) {
    std::string inputs = "assets/stages", out;
    int threads = tc::parallel::defaultThreadCount();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value fails the i + 1 test and falls through to the
        // usage text.
        if (arg == "--inputs" && i + 1 < argc)
            inputs = argv[++i];
        else if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--threads" && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: stage_generator [--inputs <folder>] [--out <folder>] "
                         "[--threads <n>]\n");
            return 2;
        }
    }
    if (out.empty()) out = inputs;
    try {
        const DesignInputs design = readDesignInputs(inputs);
        const StageSet set = generateAll(design, threads, [](int done, int total) {
            if (done % 250 == 0 || done == total)
                std::fprintf(stderr, "generated %d of %d stages\n", done, total);
        });
        const auto files = setFiles(set);
        // Must come before the cleanup below, since listing a folder that does not exist throws.
        fs::create_directories(fs::path(out) / "board");
        fs::create_directories(fs::path(out) / "level");
        int written = 0;
        for (const auto& [name, bytes] : files) {
            const std::string path = (fs::path(out) / name).string();
            const auto old = readWholeFile(path);
            // Skipping equal files keeps their timestamps, so a run that changes nothing reports 0
            // written.
            if (old && *old == bytes) continue;
            writeFileAtomically(path, bytes);
            ++written;
        }
        // Files of stages or boards that no longer exist would be shipped by mistake.
        int removed = 0;
        for (const char* folder : {"board", "level"}) {
            for (const auto& entry : fs::directory_iterator(fs::path(out) / folder)) {
                const std::string name =
                    std::string(folder) + "/" + entry.path().filename().string();
                // Only .dat files are candidates for removal; anything else in these folders
                // stays.
                if (entry.path().extension() == ".dat" && !files.count(name)) {
                    fs::remove(entry.path());
                    ++removed;
                }
            }
        }
        int unique = 0;
        // Counted for the summary only: a stage with more solutions does not change the exit code
        // here.
        for (const auto& g : set.stages) unique += g.exam.solutions == 1 ? 1 : 0;
        std::printf(
            "%zu stages, %zu boards; %d files written, %d removed; %d of %zu stages "
            "have one solution\n",
            set.stages.size(), set.boards.size(), written, removed, unique, set.stages.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stage_generator: %s\n", e.what());
        return 1;
    }
    return 0;
}
