// The program itself, started twice on one data folder: the first run walks from the menu
// through the stage list and clears stages with the built-in player; the second finds them
// cleared in the list and goes on with the next.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramOptions.h"
#include "autoplay/RoadDrivers.h"
#include "tests/harness/Harness.h"

namespace stage_list_test {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::vector<std::string> cleared;  // the "cleared ..." lines, in order
    std::string output;
};

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& folder) {
    std::string command = shellQuote(TC_TILECRAFTER);
    for (const std::string& a : args) command += " " + shellQuote(a);
    fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    command += " > " + shellQuote(out.string()) + " 2> " + shellQuote(err.string());
    ProgramRun run;
    int raw = std::system(command.c_str());
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        run.output += line + "\n";
        if (line.rfind("cleared ", 0) == 0) run.cleared.push_back(line);
    }
    std::ifstream errors(err);
    run.output += std::string(std::istreambuf_iterator<char>(errors), {});
    return run;
}

// The one screenshot whose name ends in `what`.png, or empty.
fs::path shotOf(const fs::path& folder, const std::string& what) {
    if (!fs::exists(folder)) return {};
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.size() > what.size() + 4 &&
            name.compare(name.size() - what.size() - 4, std::string::npos, what + ".png") == 0)
            return entry.path();
    }
    return {};
}

// Which of the three stage pictures a stage shows, told by its body's colour: the cleared
// one is green, the one to play yellow, a locked one gray.
enum class Look { Cleared, Next, Locked, Unknown };

Look lookAt(const std::vector<std::uint8_t>& rgba, int width, int height, float x, float y) {
    // Left of the stage's centre: its body, clear of the number, the tick and the marker.
    int px = static_cast<int>(x - 32), py = height - 1 - static_cast<int>(y);
    const std::uint8_t* p = &rgba[static_cast<std::size_t>((py * width + px) * 4)];
    int r = p[0], g = p[1], b = p[2];
    if (g > r + 30 && g > b) return Look::Cleared;
    if (r > 180 && r >= g && g > b + 40) return Look::Next;
    if (std::abs(r - g) < 40 && std::abs(g - b) < 40) return Look::Locked;
    return Look::Unknown;
}

// Which runs walk the road from the menu: the built-in player without a stage, and only it.
TEST(Road, OnlyTheBuiltInPlayerWithoutAStageStartsAtTheMenu) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        int stage;
        bool road;
    } cases[] = {
        {{"--autoplay", "--mode", "trick", "--stages", "5"}, true, 0, true},
        {{"--autoplay", "--mode", "trick", "--stage", "3"}, true, 3, false},
        {{"--mode", "trick"}, true, 1, false},
        {{"--autoplay"}, false, 0, false},
        {{"--stage", "2"}, false, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"tilecrafter"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        app::ProgramOptions options;
        std::string error;
        bool ok =
            app::parseProgramOptions(static_cast<int>(argv.size()), argv.data(), options, error);
        SCOPED_TRACE(error);
        EXPECT_EQ(ok, c.ok) << argv.size();
        if (!ok) continue;
        EXPECT_EQ(options.stage, c.stage);
        autoplay::Settings settings;
        settings.stage = options.stage;
        EXPECT_EQ(options.autoplay && autoplay::walksTheRoad(settings), c.road);
    }
}

TEST(Road, SecondRunFindsTheFirstRunsClearsInTheList) {
    if (!fs::exists(TC_TILECRAFTER)) GTEST_SKIP() << "the program is not built";
    fs::path folder = fs::path(TC_TEST_BINARY_DIR) / "test-output" / "stage_list" / "road";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string data = (folder / "data").string();

    ProgramRun first = runProgram({"--headless", "--autoplay", "--mode", "double", "--stages", "3",
                                   "--data", data, "--screenshots", (folder / "first").string()},
                                  folder);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(first.cleared, (std::vector<std::string>{"cleared double 1", "cleared double 2",
                                                       "cleared double 3"}))
        << first.output;
    // The road's screens and popups, each pictured.
    for (const char* what : {"logo", "menu", "attendance", "settings", "stage-list-double",
                             "puzzle-double-1", "result", "quit-dialog"})
        EXPECT_FALSE(shotOf(folder / "first", what).empty()) << what;

    ProgramRun second = runProgram({"--headless", "--autoplay", "--mode", "double", "--stages", "1",
                                    "--data", data, "--screenshots", (folder / "second").string()},
                                   folder);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.cleared, (std::vector<std::string>{"cleared double 4"})) << second.output;

    fs::path list = shotOf(folder / "second", "stage-list-double");
    ASSERT_FALSE(list.empty());
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(eng::test::loadImageRgba(list.string(), w, h, rgba));
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 800);
    // Stages 1 to 4 run along the first row at y = 56, stage 5 above stage 4.
    EXPECT_EQ(lookAt(rgba, w, h, 75, 56), Look::Cleared);
    EXPECT_EQ(lookAt(rgba, w, h, 185, 56), Look::Cleared);
    EXPECT_EQ(lookAt(rgba, w, h, 295, 56), Look::Cleared);
    EXPECT_EQ(lookAt(rgba, w, h, 405, 56), Look::Next);
    EXPECT_EQ(lookAt(rgba, w, h, 405, 168), Look::Locked);
}

}  // namespace
}  // namespace stage_list_test
