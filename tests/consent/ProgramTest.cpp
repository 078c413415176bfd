// The terms agreement through the program, as a Korean player meets it: the first start
// shows the screen (the built-in player ticks both boxes and presses OK), the agreement is
// stored, and the next start goes straight to the logo.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string output;
    bool metTerms = false;
};

ProgramRun runProgram(const fs::path& folder, const std::string& name) {
    fs::path shots = folder / (name + "-shots");
    fs::path out = folder / (name + ".out");
    std::string command = std::string("'") + TC_TILECRAFTER_BIN +
                          "' --headless --autoplay --mode classic --stages 1 --lang ko --data '" +
                          (folder / "data").string() + "' --screenshots '" + shots.string() +
                          "' > '" + out.string() + "' 2>&1";
    ProgramRun run;
    run.status = std::system(command.c_str());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(shots, ec))
        if (f.path().filename().string().find("-terms") != std::string::npos) run.metTerms = true;
    return run;
}

TEST(AgreementProgram, TheFirstStartAsksAndTheNextGoesStraightOn) {
    tc::test::TempDir home("terms-run");
    ASSERT_FALSE(home.path().empty());
    fs::path folder = home.path();

    ProgramRun first = runProgram(folder, "first");
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.metTerms) << first.output;
    EXPECT_NE(first.output.find("cleared classic 1"), std::string::npos) << first.output;
    std::ifstream stored(folder / "data" / "UserDefault.txt");
    std::stringstream settings;
    settings << stored.rdbuf();
    // No content host in a test build: OK stores the fall-back agreement.
    EXPECT_NE(settings.str().find("POLICY_VER=20220101"), std::string::npos) << settings.str();
    EXPECT_NE(settings.str().find("CDN_CHKDAY=7"), std::string::npos) << settings.str();

    ProgramRun second = runProgram(folder, "second");
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_FALSE(second.metTerms) << second.output;
    EXPECT_NE(second.output.find("cleared classic 2"), std::string::npos) << second.output;
    fs::remove_all(folder);
}

}  // namespace
