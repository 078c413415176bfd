/*
 * Checks how file names are looked up, read and saved, using real files under a temporary folder.
 * The object behind fu() is shared by the whole process, so a search path, a writable folder or an
 * environment variable set by one test would reach the next. The fixture therefore records the
 * paths and variables first and puts them back last. Tests of relative names lay out files, set
 * the search path and then compare what is found, while tests of saving check the target's bytes
 * and often the exact folder listing, so a stray temporary file fails them too.
 */
#include "engine/asset/FileUtils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "TestSupport.h"

using eng::FileUtils;
using svc_test::TempDir;

namespace {

// Restores the process-wide FileUtils and the environment whatever a test changed.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = fu()->getSearchPaths();
        // Only the path is set here. Tests further down compare the complete listing of dir_,
        // folders included, and expect no "writable" in it, so they count on this call not
        // creating the folder at once.
        fu()->setWritablePath(dir_.file("writable"));
        saveEnv("XDG_DATA_HOME", savedXdg_);
        saveEnv("HOME", savedHome_);
    }
    void TearDown() override {
        fu()->setSearchPaths(savedPaths_);
        fu()->setWritablePath("");
        restoreEnv("XDG_DATA_HOME", savedXdg_);
        restoreEnv("HOME", savedHome_);
    }
    static FileUtils* fu() { return FileUtils::getInstance(); }

    // Leaves the slot empty when the variable is unset, which restoreEnv turns into unsetenv; a
    // variable set to an empty string still fills the slot, so the two cases stay apart. The text
    // is copied because a later setenv may invalidate the pointer from getenv.
    static void saveEnv(const char* name, std::optional<std::string>& slot) {
        const char* v = std::getenv(name);
        if (v) slot = v;
    }
    static void restoreEnv(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    // googletest builds a new fixture object for each test, so tests can reuse file names without
    // meeting each other's files.
    TempDir dir_;

private:
    std::vector<std::string> savedPaths_;
    std::optional<std::string> savedXdg_, savedHome_;
};

TEST_F(FileUtilsTest, RelativeNamesFollowTheSearchPathInOrder) {
    std::string first = dir_.file("first");
    std::string second = dir_.file("second");
    ::mkdir(first.c_str(), 0755);
    ::mkdir((second).c_str(), 0755);
    ::mkdir((second + "/sub").c_str(), 0755);
    ASSERT_TRUE(svc_test::writeRaw(first + "/both.txt", "from first"));
    // The same name with different text in each folder shows which folder answered.
    ASSERT_TRUE(svc_test::writeRaw(second + "/both.txt", "from second"));
    ASSERT_TRUE(svc_test::writeRaw(second + "/sub/only.txt", "only second"));

    // One folder comes without a closing slash and one with it. The stored form ends in a slash,
    // so a lookup can simply append the name.
    fu()->setSearchPaths({first, second + "/"});
    EXPECT_EQ(fu()->getSearchPaths()[0], first + "/");
    EXPECT_EQ(fu()->fullPathForFilename("both.txt"), first + "/both.txt");
    EXPECT_EQ(fu()->getStringFromFile("both.txt"), "from first");
    EXPECT_EQ(fu()->getStringFromFile("sub/only.txt"), "only second");

    // Passing true puts the folder in front. It is already listed, so its entry has to move:
    // {first, second} becomes {second, first}. If the old entry stayed, the size check below would
    // see 3.
    fu()->addSearchPath(second, true);
    EXPECT_EQ(fu()->getStringFromFile("both.txt"), "from second");
    // Adding a folder already on the path does not list it twice.
    fu()->addSearchPath(first);
    EXPECT_EQ(fu()->getSearchPaths().size(), 2u);

    EXPECT_FALSE(fu()->isFileExist("absent.txt"));
    EXPECT_EQ(fu()->fullPathForFilename("absent.txt"), "");
    // A folder is not a file.
    EXPECT_FALSE(fu()->isFileExist("sub"));
}

TEST_F(FileUtilsTest, AbsolutePathsBypassTheSearchPath) {
    std::string file = dir_.file("abs.bin");
    ASSERT_TRUE(svc_test::writeRaw(file, "abs"));
    // The only search folder does not exist, so whatever is found must come from the absolute path
    // itself.
    fu()->setSearchPaths({"/nonexistent-folder"});
    EXPECT_EQ(fu()->fullPathForFilename(file), file);
    EXPECT_TRUE(fu()->isFileExist(file));
    EXPECT_EQ(fu()->getStringFromFile(file), "abs");
    EXPECT_EQ(fu()->fullPathForFilename(dir_.file("missing.bin")), "");

    // The writable folder's own files are read by exact path, even one spelled with "..".
    ::mkdir(dir_.file("sub").c_str(), 0755);
    bool ok = false;
    // The folder "sub" has to exist for this read, because the system enters it before ".." leads
    // back out.
    std::vector<std::uint8_t> bytes = FileUtils::readFile(dir_.file("sub/../abs.bin"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abs");
    // POSIX lets a folder be opened for reading and fails only the read that follows, so a
    // successful open is not enough to report success. Here ok is still true from the read above
    // and has to be cleared.
    FileUtils::readFile(dir_.file("sub"), &ok);
    EXPECT_FALSE(ok);
    FileUtils::readFile(dir_.file("missing.bin"), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(FileUtilsTest, NamesThatCouldEscapeTheAssetFoldersAreRefused) {
    std::string assets = dir_.file("assets");
    ::mkdir(assets.c_str(), 0755);
    ::mkdir((assets + "/a").c_str(), 0755);
    // This file really exists one level above the search folder, so an empty result below means
    // the name was refused, not that nothing was there.
    ASSERT_TRUE(svc_test::writeRaw(dir_.file("secret.txt"), "secret"));
    ASSERT_TRUE(svc_test::writeRaw(assets + "/a/x.txt", "x"));
    ASSERT_TRUE(svc_test::writeRaw(assets + "/a..b", "dots inside a name are fine"));
    ASSERT_TRUE(svc_test::writeRaw(assets + "/...", "three dots are a name"));
    fu()->setSearchPaths({assets});

    // The entry with the zero byte is 7 + 1 + 4 = 12 characters long. Cut at the zero, as a C
    // string would be, it names a/x.txt, which exists, so the check must look at the full length.
    const std::string refused[] = {
        "../secret.txt",
        "a/../../secret.txt",
        "a/..",
        "..",
        dir_.file("assets/../secret.txt"),
        std::string("a/x.txt\0.png", 12),
        "",
    };
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        // Starts as true so that a refusal has to write false, not merely leave the flag alone.
        bool ok = true;
        EXPECT_EQ(fu()->fullPathForFilename(name), "");
        EXPECT_TRUE(fu()->getDataFromFile(name, &ok).empty());
        EXPECT_FALSE(ok);
    }
    // Only a whole path component equal to ".." is refused. Two dots within a longer name, a name
    // of three dots and a single "." component all pass.
    EXPECT_EQ(fu()->getStringFromFile("a..b"), "dots inside a name are fine");
    EXPECT_EQ(fu()->getStringFromFile("..."), "three dots are a name");
    EXPECT_EQ(fu()->getStringFromFile("a/./x.txt"), "x");
}

TEST_F(FileUtilsTest, BinaryDataRoundTripsAndEmptyFilesReadAsPresent) {
    std::string bytes;
    // 7 and 256 share no factor, so any 256 neighbouring bytes hold each value once, zero
    // included. Reading that stopped at a zero byte would lose data.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    bytes[0] = '\0';
    std::string path = dir_.file("blob.bin");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, bytes));

    bool ok = false;
    std::vector<std::uint8_t> data = fu()->getDataFromFile(path, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
    EXPECT_EQ(fu()->getStringFromFile(path).size(), bytes.size());

    std::string empty = dir_.file("empty.bin");
    // A null pointer is accepted together with length 0.
    ASSERT_TRUE(FileUtils::writeFileAtomically(empty, nullptr, 0));
    ok = false;
    EXPECT_TRUE(fu()->getDataFromFile(empty, &ok).empty());
    EXPECT_TRUE(ok) << "an empty file exists; only a missing one reports failure";
}

TEST_F(FileUtilsTest, WritableFolderIsCreatedAndEndsWithSlash) {
    // None of the three levels exists yet, so missing parents must be created as well.
    std::string nested = dir_.file("one/two/three");
    fu()->setWritablePath(nested);
    EXPECT_EQ(fu()->getWritablePath(), nested + "/");
    struct stat st {};
    ASSERT_EQ(::stat(nested.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // With nothing set, the per-user data folder: XDG first, then the home folder.
    ::setenv("XDG_DATA_HOME", dir_.file("xdg").c_str(), 1);
    // An empty path has to drop the folder in force until now, or the new value of the variable
    // would go unnoticed.
    fu()->setWritablePath("");
    EXPECT_EQ(fu()->getWritablePath(), dir_.file("xdg/tilecrafter/"));
    EXPECT_TRUE(svc_test::exists(dir_.file("xdg/tilecrafter")));

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", dir_.file("home").c_str(), 1);
    fu()->setWritablePath("");
    EXPECT_EQ(fu()->getWritablePath(), dir_.file("home/.local/share/tilecrafter/"));
    EXPECT_TRUE(svc_test::exists(dir_.file("home/.local/share/tilecrafter")));
}

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
    std::string path = dir_.file("save.dat");
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, std::string(5000, 'a')));
    // The second text is shorter on purpose: overwriting in place without truncating would leave
    // 4995 of the old letters behind it.
    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "short"));
    EXPECT_EQ(svc_test::readRaw(path), "short");
    EXPECT_EQ(svc_test::listFolder(dir_.path()), std::vector<std::string>{"save.dat"});
}

TEST_F(FileUtilsTest, AtomicWriteSweepsTempFilesOfKilledWriters) {
    // A process that has ended: its pid names no live process any more.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child still occupies its pid and would look alive.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    std::string path = dir_.file("intData.dat");
    // Temporary names are the target, ".tmp", the writer's pid, a dot and a number, such as
    // intData.dat.tmp4321.0 for pid 4321.
    std::string dead = path + ".tmp" + std::to_string(child) + ".0";
    // The parent's pid is alive but not our own, so sparing only this process's files would not be
    // enough.
    std::string live = path + ".tmp" + std::to_string(::getppid()) + ".3";  // a live process
    std::string other = dir_.file("boolData.dat.tmp") + std::to_string(child) + ".0";
    for (const std::string& f : {dead, live, other}) ASSERT_TRUE(svc_test::writeRaw(f, "torn"));

    ASSERT_TRUE(FileUtils::writeFileAtomically(path, "whole"));
    EXPECT_EQ(svc_test::readRaw(path), "whole");
    // Only the dead writer's leftover of this very file goes; another file's is its own
    // save's business, and a live writer may still be about to rename its file.
    EXPECT_FALSE(svc_test::exists(dead));
    EXPECT_TRUE(svc_test::exists(live));
    EXPECT_TRUE(svc_test::exists(other));
}

TEST_F(FileUtilsTest, FailedWritesLeaveTheOldFileAndNoLeftovers) {
    std::string path = dir_.file("progress.dat");
    ASSERT_TRUE(svc_test::writeRaw(path, "old contents"));

    // A write that fails part-way: the file size limit makes write() return EFBIG, the same
    // path a full disk takes.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; ignored, it lets write() return the error
    // instead.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the handler are back before an
    // assertion can print or return.
    bool written = FileUtils::writeFileAtomically(path, std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(svc_test::readRaw(path), "old contents");
    EXPECT_EQ(svc_test::listFolder(dir_.path()), std::vector<std::string>{"progress.dat"});

    // The rename itself fails: the target is a folder.
    std::string folder = dir_.file("taken");
    ::mkdir(folder.c_str(), 0755);
    // A file cannot be renamed over a folder. The temporary file is complete by then and must
    // still be removed.
    EXPECT_FALSE(FileUtils::writeFileAtomically(folder, "x"));
    EXPECT_EQ(svc_test::listFolder(dir_.path()),
              (std::vector<std::string>{"progress.dat", "taken"}));

    // Nowhere to write at all.
    EXPECT_FALSE(FileUtils::writeFileAtomically(dir_.file("no/such/folder/f.dat"), "x"));
    EXPECT_FALSE(FileUtils::writeFileAtomically("", "x"));
}

TEST_F(FileUtilsTest, ConcurrentWritersNeverMixTheirContents) {
    std::string path = dir_.file("shared.dat");
    constexpr std::size_t kSize = 64 * 1024;
    std::vector<std::thread> writers;
    for (char fill : {'a', 'b', 'c', 'd'}) {
        // fill is copied because the loop variable changes while the threads run. All writers
        // share one pid, so the pid alone cannot keep their temporary names apart.
        writers.emplace_back([&, fill] {
            std::string content(kSize, fill);
            for (int i = 0; i < 20; ++i) FileUtils::writeFileAtomically(path, content);
        });
    }
    for (auto& t : writers) t.join();
    std::string result = svc_test::readRaw(path);
    ASSERT_EQ(result.size(), kSize);
    // Each writer uses a single letter, so any byte unlike the first would reveal a mixture.
    EXPECT_EQ(result.find_first_not_of(result[0]), std::string::npos);
    EXPECT_EQ(svc_test::listFolder(dir_.path()), std::vector<std::string>{"shared.dat"});
}

}  // namespace

namespace {

TEST_F(FileUtilsTest, FoldersAreFoundOnTheSearchPathToo) {
    std::string first = dir_.file("first"), second = dir_.file("second");
    ::mkdir(first.c_str(), 0755);
    ::mkdir(second.c_str(), 0755);
    ::mkdir((second + "/fonts").c_str(), 0755);
    // The first folder has a plain file of the wanted name, which the folder lookup must pass over
    // and go on searching.
    ASSERT_TRUE(svc_test::writeRaw(first + "/fonts", "a file, not a folder"));
    fu()->setSearchPaths({first, second});
    EXPECT_EQ(fu()->fullPathForDirectory("fonts"), second + "/fonts");
    EXPECT_EQ(fu()->fullPathForDirectory("nothing"), "");
    // Seen from the first folder this path leads to an existing folder, so the empty answer is a
    // refusal.
    EXPECT_EQ(fu()->fullPathForDirectory("../second"), "");
}

TEST_F(FileUtilsTest, AMissingAssetIsReportedOnceByName) {
    fu()->setSearchPaths({dir_.path()});
    ::testing::internal::CaptureStderr();
    bool ok = true;
    // Both reads of this name must share one report. Keep the name unique to this test, since an
    // earlier request elsewhere could already have used up the message.
    EXPECT_TRUE(fu()->getDataFromFile("txt/xx-missing.txt", &ok).empty());
    EXPECT_FALSE(ok);
    fu()->getDataFromFile("txt/xx-missing.txt");
    EXPECT_FALSE(fu()->isFileExist("txt/quietly-asked.txt"));  // a question is not a failure
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"txt/xx-missing.txt\" not found"), std::string::npos) << said;
    // "xx-missing" has 10 characters, so the second search begins right after the first match and
    // must find nothing.
    EXPECT_EQ(said.find("xx-missing", said.find("xx-missing") + 10), std::string::npos) << said;
    EXPECT_EQ(said.find("quietly-asked"), std::string::npos) << said;
}

}  // namespace

namespace {

TEST_F(FileUtilsTest, AFailedSaveIsSaidOncePerFile) {
    ASSERT_TRUE(svc_test::writeRaw(dir_.file("plain"), "a file where a folder should be"));
    // The parent of the target is a plain file, so every attempt to save there fails.
    const std::string target = dir_.file("plain") + "/progress.dat";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(FileUtils::writeFileAtomically(target, "1"));
    EXPECT_FALSE(FileUtils::writeFileAtomically(target, "2"));
    std::string said = ::testing::internal::GetCapturedStderr();
    std::size_t first = said.find("files: cannot save " + target);
    EXPECT_NE(first, std::string::npos) << said;
    // Searching from one past the first match finds a second message, whichever file it names.
    EXPECT_EQ(said.find("files: cannot save", first + 1), std::string::npos) << said;
}

}  // namespace
