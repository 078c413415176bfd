// The text-table parser, trimming, and loading tables by language code with the English
// fallback.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/asset/FileUtils.h"
#include "game/text/StringUtil.h"

using namespace tc;

namespace {

using Table = std::map<std::string, std::string>;

// Runs the parser over a whole byte string as the loader does.
Table parse(const std::string& text) {
    Table out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int size = static_cast<int>(text.size());
    unsigned char key[StringUtil::kKeyBufferSize];
    unsigned char value[StringUtil::kValueBufferSize];
    // The parser holds no position of its own: each call returns where the next one must start,
    // and a negative result means no further pair. Pairs stored before that stay in the table,
    // which is why the unclosed-bracket rows still expect their earlier entries.
    for (int pos = 0; pos < size;) {
        int next = StringUtil::getNextKeyValuePair(bytes, size, pos, key, value);
        if (next < 0) break;
        // The loop ends only at the end of the text or on a negative result, so each pair has to
        // move the position forward.
        EXPECT_GT(next, pos);
        // Assigning through the index overwrites, so a repeated key ends with its last value.
        out[reinterpret_cast<char*>(key)] = reinterpret_cast<char*>(value);
        pos = next;
    }
    return out;
}

TEST(TextTableParser, Entries) {
    struct Case {
        const char* what;
        std::string text;
        Table expected;
    };
    // Only a closing bracket ends a key: in "[A]x[B y [C]z" the second key runs on to "B y [C".
    // The zero-byte row passes its length, 9, because a string built from the bare literal would
    // stop after the 4 bytes "[A]x" and never contain the zero.
    const std::vector<Case> cases = {
        {"two entries", "[A]x[B]y", {{"A", "x"}, {"B", "y"}}},
        {"the documented example",
         "[QUIT_APPLICATION]\nDo you want to quit?\n[QUIT_GAME]  Leave this stage?",
         {{"QUIT_APPLICATION", "Do you want to quit?"}, {"QUIT_GAME", "Leave this stage?"}}},
        {"empty value", "[A][B]y", {{"A", ""}, {"B", "y"}}},
        {"white space around, line break inside",
         "[ K ] \r\n line one\nline two \t\r\n",
         {{"K", "line one\nline two"}}},
        {"heading before the first bracket", "notes ] here\n[A]x", {{"A", "x"}}},
        {"unclosed bracket ends the parse", "[A]x[B y [C]z", {{"A", "x"}, {"B y [C", "z"}}},
        {"unclosed at the end", "[A]x[B", {{"A", "x"}}},
        {"bracket as the last byte", "[A]x[", {{"A", "x"}}},
        {"the later value wins", "[A]x[A]y", {{"A", "y"}}},
        {"0xFD ends the text", "[A]x\xFD[B]y", {{"A", "x"}}},
        {"a zero byte ends the text", std::string("[A]x\0[B]y", 9), {{"A", "x"}}},
        {"only spaces", "[A] \t \n", {{"A", ""}}},
        {"no entries", "just words", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

TEST(TextTableParser, ZeroTerminatedFormAndBadArguments) {
    unsigned char key[StringUtil::kKeyBufferSize];
    unsigned char value[StringUtil::kValueBufferSize];
    const unsigned char text[] = "[K]v";
    // This form takes no size and relies on the terminating zero. "[K]v" is 4 characters long, so
    // the returned 4 is the index of that zero, and starting there finds no further pair.
    EXPECT_EQ(StringUtil::getNextKeyValuePair(text, 0, key, value), 4);
    EXPECT_STREQ(reinterpret_cast<char*>(key), "K");
    EXPECT_STREQ(reinterpret_cast<char*>(value), "v");
    EXPECT_EQ(StringUtil::getNextKeyValuePair(text, 4, key, value), -1);
    EXPECT_EQ(StringUtil::getNextKeyValuePair(text, -1, key, value), -1);
    EXPECT_EQ(StringUtil::getNextKeyValuePair(nullptr, 0, key, value), -1);
}

TEST(TextTableParser, OverlongKeysAndValuesAreCutAtACharacterBoundary) {
    std::string longKey(150, 'K');
    // 600 two-byte letters: 1200 bytes, more than a value holds.
    std::string longValue;
    for (int i = 0; i < 600; ++i) longValue += "\xC3\xA9";
    Table t = parse("[" + longKey + "]" + longValue + "[NEXT]ok");
    // This must stop the test on failure, because the checks below dereference the first entry.
    // That entry is the long key, since 'K' sorts before the 'N' of NEXT.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.begin()->first, std::string(99, 'K'));
    EXPECT_EQ(t.begin()->second.size(), 998u);  // 499 whole letters, not half of the 500th
    // What was cut off is skipped rather than read as a new entry: parsing goes on at the next
    // opening bracket.
    EXPECT_EQ(t["NEXT"], "ok");
}

TEST(TextTableTrim, SpaceBytesAndNoBreakSpaces) {
    struct Case {
        std::string in, out;
    };
    // The byte 0xA0 is a no-break space on its own or after 0xC2, but it is also the last byte of
    // other UTF-8 letters. Trimming therefore has to look at the bytes before it: after 0xC3 it
    // belongs to a letter and must stay.
    const Case cases[] = {
        {" \t\n\v\f\rabc \r\n", "abc"},
        {"a b", "a b"},
        {"\xA0x\xA0", "x"},                 // single-byte no-break spaces
        {"\xC2\xA0x\xC2\xA0", "x"},         // UTF-8 no-break spaces go whole
        {"citt\xC3\xA0", "citt\xC3\xA0"},   // a letter ending in 0xA0 is kept
        {"\xE2\x80\xA0 ", "\xE2\x80\xA0"},  // so is a three-byte one
        {"   ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        unsigned char buffer[32];
        // The filler is not zero, so the check of the freed bytes passes only if trimming really
        // cleared them. Inputs must leave room for the terminator in the 32 bytes.
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        std::copy(c.in.begin(), c.in.end(), buffer);
        buffer[c.in.size()] = 0;
        StringUtil::utf8_trim(buffer, sizeof buffer);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), c.out);
        // What trimming frees is zeroed, to the end of the buffer.
        for (std::size_t i = c.out.size(); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0) << i;
    }
}

// Gives each test a private asset folder. The search paths belong to the shared FileUtils
// instance, so the folder has to be taken out again or later tests would search it too.
class TextTables : public ::testing::Test {
protected:
    void SetUp() override { eng::FileUtils::getInstance()->addSearchPath(assets.path(), true); }
    void TearDown() override {
        std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
        // The entry is matched with a closing slash, the form in which the list holds it. Without
        // the slash nothing would match and the folder would stay registered.
        std::erase(paths, assets.path() + "/");
        eng::FileUtils::getInstance()->setSearchPaths(paths);
    }
    testsupport::TempDir assets;
};

// The steps build on each other: the text table is one shared instance, and each load merges into
// what the earlier loads left there.
TEST_F(TextTables, LoadAddsReplacesAndFallsBackToEnglish) {
    testsupport::writeText(assets.file("txt/en.txt"),
                           "English table\n[TT_SHARED] shared en\n[TT_EN_ONLY]only en\n");
    testsupport::writeText(assets.file("txt/ko.txt"), "[TT_SHARED]\n공유\n[TT_KO_ONLY]한국어");
    StringUtil* texts = StringUtil::Instance();
    EXPECT_FALSE(texts->getText("TT_SHARED").has_value());

    ASSERT_TRUE(texts->loadTxt("en"));
    EXPECT_EQ(texts->getText("TT_SHARED"), "shared en");
    ASSERT_TRUE(texts->loadTxt("ko"));
    EXPECT_EQ(texts->getText("TT_SHARED"), "공유");
    EXPECT_EQ(texts->getText("TT_KO_ONLY"), "한국어");
    EXPECT_EQ(texts->getText("TT_EN_ONLY"), "only en");     // kept from the earlier table
    EXPECT_FALSE(texts->getText("tt_shared").has_value());  // keys are case-sensitive
    EXPECT_FALSE(texts->getText(nullptr).has_value());

    // Codes with no table, and codes that are not plain codes, read the English table.
    testsupport::writeText(assets.file("txt/en.txt"), "[TT_SHARED]fallback");
    // "../txt/ko" would lead to the existing Korean table if it were used as part of a path, so
    // getting the English text shows that the code was refused.
    for (const char* code : {"xx", "../txt/ko", "", "abcdefghijklmnopqrstuvwxyz"}) {
        SCOPED_TRACE(code);
        // Puts the Korean value back first. Otherwise the "fallback" left by the previous round
        // would satisfy the check even if the load did nothing.
        texts->loadTxt("ko");
        // The result is true for the fallback as well, so it doesn't tell whether the requested
        // language was found.
        ASSERT_TRUE(texts->loadTxt(code));
        EXPECT_EQ(texts->getText("TT_SHARED"), "fallback");
    }
    EXPECT_TRUE(texts->loadTxt(nullptr));

    // The longest code a table may be named by is 23 characters.
    const std::string longest(23, 'q');
    testsupport::writeText(assets.file("txt/" + longest + ".txt"), "[TT_SHARED]longest");
    // The 24-character name has a file too, so its fallback comes from the length limit and not
    // from a missing table.
    testsupport::writeText(assets.file("txt/" + longest + "q.txt"), "[TT_SHARED]too long");
    ASSERT_TRUE(texts->loadTxt(longest.c_str()));
    EXPECT_EQ(texts->getText("TT_SHARED"), "longest");
    ASSERT_TRUE(texts->loadTxt((longest + "q").c_str()));
    EXPECT_EQ(texts->getText("TT_SHARED"), "fallback");

    // With no table at all, not even the English one, nothing changes.
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    // Other registered folders might hold an English table of their own, so the search is narrowed
    // to this one before its table is removed.
    files->setSearchPaths({assets.path()});
    std::filesystem::remove(assets.file("txt/en.txt"));
    EXPECT_FALSE(texts->loadTxt("xx"));
    // The saved list goes back in before the test ends, so that TearDown finds the full set of
    // paths and removes only this folder.
    files->setSearchPaths(paths);
    EXPECT_EQ(texts->getText("TT_SHARED"), "fallback");
}

}  // namespace
