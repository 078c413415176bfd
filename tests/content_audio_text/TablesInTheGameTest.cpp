// The text tables read by the game's own StringUtil: every text the game and the host ask
// for comes back as the table holds it, in every language.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TextTableReader.h"
#include "engine/asset/FileUtils.h"
#include "game/text/StringUtil.h"

using namespace tc;

namespace {

const std::vector<std::string> kLanguages = {"en", "ko", "ja", "de", "es", "fr", "hi",  "in",
                                             "it", "pt", "ru", "th", "tr", "vi", "zhs", "zht"};

tc::texttest::ParsedTable readTable(const std::string& code) {
    std::ifstream in(std::string(TC_TEST_ASSET_DIR) + "/txt/" + code + ".txt", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return tc::texttest::parseTable(bytes);
}

TEST(TablesInTheGame, EveryLanguageLoadsWithEveryText) {
    eng::FileUtils::getInstance()->setSearchPaths({TC_TEST_ASSET_DIR});
    StringUtil* texts = StringUtil::Instance();
    // The dictionary keeps keys across loads, so each check compares the text itself: a key
    // missing from one table would show the previous language's text.
    for (const std::string& code : kLanguages) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(texts->loadTxt(code.c_str()));
        const tc::texttest::ParsedTable table = readTable(code);
        ASSERT_FALSE(table.entries.empty());
        for (const auto& e : table.entries) {
            const std::optional<std::string> got = texts->getText(e.key.c_str());
            ASSERT_TRUE(got.has_value()) << e.key;
            EXPECT_EQ(*got, e.value) << e.key;
        }
    }
    // A language the game has no table for reads English.
    ASSERT_TRUE(texts->loadTxt("xx"));
    for (const auto& e : readTable("en").entries) EXPECT_EQ(texts->getText(e.key.c_str()), e.value);
}

}  // namespace
