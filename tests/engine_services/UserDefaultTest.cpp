/*
 * Checks the stored settings through real files: values are set, flushed, and read again after the
 * single instance is destroyed, which forces a fresh load. The fixture points the writable path at
 * a temporary folder for each test, so the tests share no file. Other cases plant damaged,
 * unreadable or blocked files first and check what is loaded, what is kept and when a flush must
 * fail.
 */
#include "engine/asset/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

#include "TestSupport.h"
#include "engine/asset/FileUtils.h"

using eng::FileUtils;
using eng::UserDefault;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops an instance left from earlier, so that the first ud() call of the test loads from
        // the new folder.
        UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath(dir_.path());
    }
    void TearDown() override {
        // Destroying writes out pending values, so it comes while the writable path still names
        // this test's folder.
        UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath("");
    }
    static UserDefault* ud() { return UserDefault::getInstance(); }
    std::string settingsFile() const { return dir_.file(UserDefault::kFileName); }

    svc_test::TempDir dir_;
};

TEST_F(UserDefaultTest, ValuesSurviveAReloadFromDisk) {
    // These hold the characters the file format itself uses: "=", "%", line ends and a leading
    // "#". The strings with a nul inside give their length, 12 and 10, because the constructor
    // would otherwise stop at the first nul.
    const std::pair<std::string, std::string> strings[] = {
        {"AGREE_SAVETIME", "1700000000"},
        {"empty", ""},
        {std::string("key\0with nul", 12), std::string("value\0nul\0", 10)},
        {"a=b", "c=d"},
        {"percent%41", "%41%"},
        {"line\nbreak\r", "two\nlines\r\n"},
        {"\x7f\x01", "\xff\xfe raw high bytes"},
        {"한국어", "설정 값"},
        {"# looks like a comment", "#"},
    };
    const std::pair<std::string, int> ints[] = {
        {"POLICY_VER", 20220101}, {"CDN_CHKDAY", 7}, {"zero", 0},
        {"min", INT_MIN},         {"max", INT_MAX},  {"neg", -1},
    };
    for (const auto& [k, v] : strings) ud()->setStringForKey(k, v);
    for (const auto& [k, v] : ints) ud()->setIntegerForKey(k, v);
    // Destroying the instance would flush too, but only this call reports whether the write
    // worked.
    ASSERT_TRUE(ud()->flush());

    UserDefault::destroyInstance();
    for (const auto& [k, v] : strings) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(ud()->hasKey(k));
        // The fallback differs from each stored value, so a lost entry can't pass for a stored
        // one, not even the empty string.
        EXPECT_EQ(ud()->getStringForKey(k, "fallback"), v);
    }
    for (const auto& [k, v] : ints) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ud()->getIntegerForKey(k, 12345), v);
    }
    EXPECT_EQ(ud()->getIntegerForKey("never set", 77), 77);
    EXPECT_EQ(ud()->getStringForKey("never set", "dflt"), "dflt");
    EXPECT_FALSE(ud()->hasKey("never set"));
    // The file is one line per entry plus the comment line: no value broke a line.
    std::string text = svc_test::readRaw(settingsFile());
    // 9 strings, 6 integers and the comment line make 16 line ends; an unescaped one in a key or
    // value would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              static_cast<long>(std::size(strings) + std::size(ints) + 1));
}

TEST_F(UserDefaultTest, OverwritesAndDeletionsAreStored) {
    ud()->setIntegerForKey("POLICY_VER", 1);
    // Zero is the value most easily mistaken for "not set"; the read below would give 5 if it
    // were.
    ud()->setIntegerForKey("POLICY_VER", 0);
    ud()->setStringForKey("gone", "soon");
    // Puts "gone" in the file first, so that the deletion has to remove a stored entry and not
    // just a pending one.
    ASSERT_TRUE(ud()->flush());
    ud()->deleteValueForKey("gone");
    ASSERT_TRUE(ud()->flush());
    UserDefault::destroyInstance();
    EXPECT_EQ(ud()->getIntegerForKey("POLICY_VER", 5), 0);
    EXPECT_FALSE(ud()->hasKey("gone"));
}

TEST_F(UserDefaultTest, IntegersReadFromTextOnlyWhenTheWholeTextIsANumber) {
    // -42 is the default passed below, so it marks a refused text. "12x" and " 5" are refused
    // though a lenient parser would find a number in them, and 99999999999 is refused, not
    // clamped, while INT_MIN itself is still accepted.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"abc", -42},
        {"", -42},
        {"12x", -42},
        {" 5", -42},
        {"1.5", -42},
        {"99999999999", -42},
        {"-2147483648", INT_MIN},
        {"+", -42},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        ud()->setStringForKey("k", text);
        EXPECT_EQ(ud()->getIntegerForKey("k", -42), expected);
    }
}

TEST_F(UserDefaultTest, DamagedFileLoadsWhatItCanAndKeepsACopy) {
    // The literal is split after \x01 because the "c" of "control" is a hex digit and would be
    // read as part of the escape. The last line has no line end, so it counts as cut short and
    // must not load, although it has a separator.
    const std::string damaged =
        "# tilecrafter settings 1\n"
        "good=1\n"
        "no separator here\n"
        "bad%G1escape=2\n"
        "raw\x01"
        "control=3\n"
        "\n"
        "also%20good=two%0Alines\n"
        "cut=off in the mid";
    ASSERT_TRUE(svc_test::writeRaw(settingsFile(), damaged));

    EXPECT_EQ(ud()->getIntegerForKey("good", 0), 1);
    // %20 and %0A are decoded in the key and the value, to a space and a line break.
    EXPECT_EQ(ud()->getStringForKey("also good"), "two\nlines");
    EXPECT_FALSE(ud()->hasKey("cut"));
    EXPECT_FALSE(ud()->hasKey("no separator here"));
    EXPECT_EQ(svc_test::readRaw(settingsFile() + ".damaged"), damaged);

    ud()->setIntegerForKey("new", 9);
    ASSERT_TRUE(ud()->flush());
    UserDefault::destroyInstance();
    EXPECT_EQ(ud()->getIntegerForKey("good", 0), 1);
    EXPECT_EQ(ud()->getIntegerForKey("new", 0), 9);
    // Exactly two names: the rewritten file and the copy, with no temporary file left behind.
    EXPECT_EQ(svc_test::listFolder(dir_.path()),
              (std::vector<std::string>{"UserDefault.txt", "UserDefault.txt.damaged"}));
}

TEST_F(UserDefaultTest, ArbitraryBytesNeverCrashTheReader) {
    // Every byte value in every position of a short line, plus lines of pure noise.
    std::string noise;
    // A fixed formula, so a failure can be repeated: i = 7 gives 917 + 1 = 918, low byte 0x96.
    // Without i / 7 the bytes would repeat every 256.
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 131 + i / 7) & 0xff));
    bool damaged = false;
    auto values = UserDefault::parse(noise, &damaged);
    EXPECT_TRUE(damaged);
    for (const auto& [k, v] : values) {
        // Whatever was accepted must survive a write and a read unchanged.
        auto again = UserDefault::parse(UserDefault::serialize({{k, v}}));
        EXPECT_EQ(again.at(k), v);
    }
    EXPECT_TRUE(UserDefault::parse("").empty());
    EXPECT_TRUE(UserDefault::parse("%").empty());
    // The escape has one hex digit where two are needed, so the entry is dropped even though its
    // line is complete.
    EXPECT_TRUE(UserDefault::parse("k=%4\n").empty());
}

TEST_F(UserDefaultTest, FailedFlushKeepsValuesForTheNextOne) {
    // A plain file where the writable folder should be: nothing can be written under it.
    std::string blocker = dir_.file("blocked");
    ASSERT_TRUE(svc_test::writeRaw(blocker, "file"));
    FileUtils::getInstance()->setWritablePath(blocker + "/settings");
    ud()->setStringForKey("AGREE_SAVETIME", "123");
    EXPECT_FALSE(ud()->flush());

    // With the blocker gone the same path can be created. The value isn't set again, so the second
    // flush succeeds with it only if the failed one kept it.
    ASSERT_EQ(std::remove(blocker.c_str()), 0);
    EXPECT_TRUE(ud()->flush());
    UserDefault::destroyInstance();
    EXPECT_EQ(ud()->getStringForKey("AGREE_SAVETIME"), "123");
}

TEST_F(UserDefaultTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    // Something that exists but does not read as a file stands in for an unreadable one.
    ASSERT_EQ(::mkdir(settingsFile().c_str(), 0755), 0);
    // The file inside shows whether the folder was removed or replaced.
    ASSERT_TRUE(svc_test::writeRaw(settingsFile() + "/inside", "keep me"));
    EXPECT_EQ(ud()->getIntegerForKey("POLICY_VER", 4), 4);
    ud()->setIntegerForKey("POLICY_VER", 20220101);
    // The new value is still served from memory, even though it can't be stored.
    EXPECT_EQ(ud()->getIntegerForKey("POLICY_VER", 4), 20220101);
    EXPECT_FALSE(ud()->flush());
    // Destroying is another chance to write the pending value, and it must leave the folder alone
    // too.
    UserDefault::destroyInstance();
    EXPECT_EQ(svc_test::readRaw(settingsFile() + "/inside"), "keep me");
}

TEST_F(UserDefaultTest, WritableFolderGivenWithDotDotStillLoads) {
    std::string sub = dir_.file("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    // "sub/.." leads back to the test's own folder, so the file is expected at settingsFile() and
    // not under "sub".
    FileUtils::getInstance()->setWritablePath(sub + "/../");
    ud()->setStringForKey("AGREE_SAVETIME", "42");
    UserDefault::destroyInstance();  // flushes what is pending
    EXPECT_EQ(ud()->getStringForKey("AGREE_SAVETIME"), "42");
    EXPECT_TRUE(svc_test::exists(settingsFile()));
}

}  // namespace
