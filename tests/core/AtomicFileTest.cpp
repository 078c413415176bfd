/*
 * Exercises file replacement against real temporary folders: new bytes go into a temporary file
 * next to the target, which is then put in the target's place. Both the one-call form and the
 * split form, where several files are written first and replaced afterwards, are checked by
 * reading contents back. Listing the folder at the end of each test shows whether a temporary was
 * left behind, after success, after failure and after a sweep of names belonging to processes that
 * have ended.
 */
#include "core/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CoreTestSupport.h"

namespace {

using coretest::readAll;

TEST(AtomicFile, WritesReplaceWholeAndLeaveNothingBeside) {
    coretest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("out.bin");
    std::string bytes(70000, '\0');
    // Since 13 is odd, i * 13 runs through all 256 byte values, zeros included, so text handling
    // or a stop at a zero byte would show. The 2-byte write that follows must leave none of the
    // 70000 bytes behind.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    ASSERT_TRUE(tc::file::writeAtomically(path, bytes));
    EXPECT_EQ(readAll(path), bytes);
    ASSERT_TRUE(tc::file::writeAtomically(path, std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(readAll(path), std::string("\x01\x02"));
    // A null pointer is accepted with size 0 and empties the file; with a size above 0 it is
    // refused, as the failure test checks.
    ASSERT_TRUE(tc::file::writeAtomically(path, nullptr, 0));
    EXPECT_EQ(readAll(path), "");
    EXPECT_EQ(coretest::namesIn(dir), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFile, FilesWrittenBesideChangeNothingUntilEachIsPutInPlace) {
    coretest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string a = dir.file("atlas.png"), b = dir.file("atlas.plist");
    ASSERT_TRUE(tc::file::writeAtomically(a, "old a"));
    ASSERT_TRUE(tc::file::writeAtomically(b, "old b"));

    std::string tempA, tempB;
    // The temporary's name comes back through the last argument, and the caller must hand it to
    // replace to finish the write.
    ASSERT_TRUE(tc::file::writeBeside(a, "new a", 5, tempA));
    ASSERT_TRUE(tc::file::writeBeside(b, "new b", 5, tempB));
    EXPECT_NE(tempA, tempB);
    EXPECT_EQ(readAll(a), "old a");
    EXPECT_EQ(readAll(b), "old b");
    EXPECT_EQ(readAll(tempA), "new a");

    ASSERT_TRUE(tc::file::replace(tempA, a));
    ASSERT_TRUE(tc::file::replace(tempB, b));
    EXPECT_EQ(readAll(a), "new a");
    EXPECT_EQ(readAll(b), "new b");
    EXPECT_EQ(coretest::namesIn(dir), (std::vector<std::string>{"atlas.plist", "atlas.png"}));
}

TEST(AtomicFile, FailuresSayWhichFileAndStepAndLeaveTheOldFile) {
    coretest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string kept = dir.file("kept.dat");
    ASSERT_TRUE(tc::file::writeAtomically(kept, "old"));
    ASSERT_EQ(::mkdir(dir.file("taken").c_str(), 0755), 0);
    // The inner folder keeps "taken" from being empty, so the write gets as far as the replace
    // step and fails there, with a temporary already made that has to be removed.
    ASSERT_EQ(::mkdir(dir.file("taken/inside").c_str(), 0755), 0);

    struct Case {
        std::string path, step;
    };
    const Case cases[] = {
        {dir.file("no/such/folder/f.dat"), "creating the temporary file"},
        {dir.file("taken"), "replacing"},  // a folder that is not empty cannot be replaced
        {dir.file("folder/"), "naming the file"},
        {"", "naming the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_FALSE(tc::file::writeAtomically(c.path, "x", &why));
        EXPECT_NE(why.find(c.path + ": " + c.step), std::string::npos) << why;
    }
    // Starts non-empty so the check below proves that a failed call clears the name and leaves
    // nothing for a caller to replace with.
    std::string temp = "left over";
    EXPECT_FALSE(tc::file::writeBeside(kept, nullptr, 3, temp));
    EXPECT_TRUE(temp.empty());
    EXPECT_EQ(readAll(kept), "old");
    EXPECT_EQ(coretest::namesIn(dir), (std::vector<std::string>{"kept.dat", "taken"}));
}

TEST(AtomicFile, OnlyDeadWritersTemporariesOfThatFileAreSwept) {
    coretest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Waiting reaps the child; until then its process id would still exist and the writer would
    // not count as dead.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string path = dir.file("data.dat");
    const std::string deadPid = std::to_string(child);
    // A temporary is named after its target, then ".tmp", the writer's process id, a dot and a
    // number. Each name here breaks one condition for removal.
    const std::vector<std::string> stay = {
        "data.dat.tmp" + std::to_string(::getppid()) + ".3",  // a live writer's
        "data.dat.tmp" + std::to_string(::getpid()) + ".9",   // our own, still being written
        "other.dat.tmp" + deadPid + ".0",                     // another file's
        "data.dat.tmpx" + deadPid,                            // not a writer's name
    };
    const std::string gone = "data.dat.tmp" + deadPid + ".1";
    for (const std::string& name : stay)
        ASSERT_TRUE(tc::file::writeAtomically(dir.file(name), "t"));
    ASSERT_TRUE(tc::file::writeAtomically(dir.file(gone), "t"));

    tc::file::removeDeadWritersTemporaries(path);
    std::vector<std::string> expected = stay;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(coretest::namesIn(dir), expected);
}

}  // namespace
