// The program's command line through the real program: --version, a wrong option answered
// with one line, and a content folder that is missing or incomplete stopping the start.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// What one run left behind. The status stays -1 unless the shell that ran the command exited
// normally.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `env` is put before the program on the shell's line ("NAME=value").
ProgramRun run(const std::string& args, const fs::path& scratch, const std::string& env = {}) {
    fs::path out = scratch / "out.txt", err = scratch / "err.txt";
    // The paths are in single quotes, so spaces in them are harmless, but `args` goes in bare for
    // the shell to split into words. An argument with a space must bring its own quotes.
    std::string command = env + " '" + TC_TILECRAFTER_BIN + "' " + args + " >'" + out.string() +
                          "' 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    ProgramRun r;
    // std::system returns a wait status, not the exit code, so it has to be unpacked before a test
    // can compare it with 1 or 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

class ProgramLine : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel out of each other's folders.
        scratch_ = fs::temp_directory_path() /
                   ("tc-program-line-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch_);
        // The folder must exist before run(), because the shell opens the redirected output files
        // in it.
        fs::create_directories(scratch_);
    }
    void TearDown() override { fs::remove_all(scratch_); }
    fs::path scratch_;
};

// Counts newlines, so a last line without one is not counted: "a\nb" gives 1.
int lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

TEST_F(ProgramLine, VersionAndHelpAnswerOnStandardOutput) {
    ProgramRun version = run("--version", scratch_);
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(version.out.rfind("tilecrafter ", 0), 0u) << version.out;
    EXPECT_EQ(lines(version.out), 1);
    EXPECT_TRUE(version.err.empty());
    ProgramRun help = run("--help", scratch_);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_NE(help.out.find("--assets DIR"), std::string::npos);
}

TEST_F(ProgramLine, AWrongCommandLineGetsOneLineNamingItAndPointingToHelp) {
    struct Case {
        const char* args;
        const char* named;
    };
    // In order: an unknown option, an option without its value, a value that is not accepted, and
    // an option that depends on another.
    const Case cases[] = {{"--bogus", "\"--bogus\""},
                          {"--frames", "--frames needs a value"},
                          {"--mode sideways", "\"sideways\""},
                          {"--stage 3", "--stage needs --mode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ProgramRun r = run(std::string("--headless ") + c.args, scratch_);
        // A wrong command line exits with 2, while the content failures in the next test exit with
        // 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos);
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(ProgramLine, MissingOrIncompleteContentStopsWithWhatIsMissing) {
    ProgramRun none = run("--headless --assets /nonexistent/tilecrafter", scratch_);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("/nonexistent/tilecrafter does not exist"), std::string::npos)
        << none.err;

    // A copy of the real content with pieces taken away: the atlas picture, the English
    // table and the stage files.
    fs::path partial = scratch_ / "partial";
    fs::create_directories(partial);
    fs::copy(TC_TEST_ASSET_DIR "/txt", partial / "txt", fs::copy_options::recursive);
    // The atlas list is copied without its picture, so pack.png must be reported and pack.plist
    // must not.
    fs::copy_file(TC_TEST_ASSET_DIR "/pack.plist", partial / "pack.plist");
    fs::remove(partial / "txt" / "en.txt");
    ProgramRun some = run("--headless --assets '" + partial.string() + "'", scratch_);
    EXPECT_EQ(some.status, 1);
    // One run has to name every missing piece, not stop at the first.
    for (const char* name : {"pack.png", "txt/en.txt", "level/", "board/", "sound/ogg/"})
        EXPECT_NE(some.err.find(name), std::string::npos) << name << " in " << some.err;
    EXPECT_EQ(some.err.find("pack.plist"), std::string::npos) << some.err;

    // The same through the environment the platforms read.
    ProgramRun env = run("--headless", scratch_, "TILECRAFTER_ASSETS=/nonexistent");
    EXPECT_EQ(env.status, 1);
    EXPECT_NE(env.err.find("/nonexistent does not exist"), std::string::npos) << env.err;
}
