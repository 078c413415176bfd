// The language through the real program: --lang with a language the game has no table for
// says once on stderr that it speaks English; a shipped language says nothing; the desktop
// host's language answer reaches every shipped table, the two Chinese ones included.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/match/GameManager.h"
#include "host/desktop/DesktopHost.h"
#include "tests/localization/Languages.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status = -1;
    std::string err;
};

ProgramRun runGame(const std::string& language, const fs::path& scratch) {
    const fs::path err = scratch / ("err-" + language + ".txt");
    const std::string command = std::string("'") + TC_TILECRAFTER_BIN +
                                "' --headless --frames 90 --lang " + language + " --data '" +
                                (scratch / ("data-" + language)).string() + "' >/dev/null 2>'" +
                                err.string() + "'";
    const int raw = std::system(command.c_str());
    ProgramRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    r.err = text.str();
    return r;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class LanguageProgram : public testing::Test {
protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() / ("tc-l10n-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }
    fs::path scratch_;
};

TEST_F(LanguageProgram, ALanguageWithoutATableSaysOnceThatTheGameSpeaksEnglish) {
    const ProgramRun dutch = runGame("nl_NL", scratch_);
    ASSERT_EQ(dutch.status, 0) << dutch.err;
    EXPECT_EQ(count(dutch.err, "no text table for the language \"nl_NL\"; using English"), 1)
        << dutch.err;
    for (const char* shipped : {"ja", "zhs", "th", "en"}) {
        SCOPED_TRACE(shipped);
        const ProgramRun run = runGame(shipped, scratch_);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(count(run.err, "using English"), 0) << run.err;
    }
}

TEST(LanguageAnswer, EveryTableIsReachedFromTheLanguageOption) {
    // --lang takes the tables' own codes; the desktop host reports a device language the
    // game maps back to the same table.
    for (const l10n_test::Language& language : l10n_test::kLanguages) {
        SCOPED_TRACE(language.code);
        const std::string device = host::DesktopHost::deviceLanguageFor(language.code);
        EXPECT_STREQ(tc::GameManager::languageCodeFor(device.c_str()), language.code);
        EXPECT_EQ(host::DesktopHost::fallbackNotice(device), "");
    }
    EXPECT_NE(host::DesktopHost::fallbackNotice("pl_PL"), "");
    EXPECT_EQ(host::DesktopHost::fallbackNotice("en_GB"), "");
}

}  // namespace
