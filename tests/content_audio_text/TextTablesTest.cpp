// The localized text tables as built into the assets: every language the game can choose
// has a table the game's reader takes in whole, with every key and a real translation.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TextTableReader.h"
#include "game/ui/Captions.h"

namespace {

using tc::texttest::ParsedTable;
using tc::texttest::parseTable;

const std::vector<std::string> kLanguages = {"en", "ko", "ja", "de", "es", "fr", "hi",  "in",
                                             "it", "pt", "ru", "th", "tr", "vi", "zhs", "zht"};

// Looked up by the dialogs and prompts, plus the texts the host layer asks for.
const std::vector<std::string> kKeys = {"QUIT_APPLICATION", "QUIT_GAME", "INVITED_FRIEND",
                                        "REVIEW_RECOMMAND", "SHARE_TEXT", "NETWORK_ERROR",
                                        "OPPONENT_LEFT",
                                        // Saying that the progress cannot be kept, and where.
                                        "PROGRESS_NOT_KEPT", "CLEAR_NOT_KEPT",
                                        // The keys that play a stage (the settings card).
                                        "KEYS_HELP"};
// The desktop host's records card and Share notice.
const std::vector<std::string> kDesktopHostKeys = {
    "RECORDS_TITLE",      "RECORDS_NOTE",       "RECORDS_CLEARED",    "RECORDS_MATCHES",
    "RECORDS_AWARDS",     "RECORDS_EARNED",     "RECORDS_NOT_YET",    "AWARD_TEN_STAGES",
    "AWARD_FIRST_WIN",    "AWARD_HUNDRED_WINS", "RECORDS_CLOSE",      "SHARE_COPIED",
    "SHARE_NO_CLIPBOARD", "SHARE_STAGE",        "SHARE_MODE_CLASSIC", "SHARE_MODE_DOUBLE",
    "SHARE_MODE_SHAPE",   "SHARE_MODE_SPIN",    "SHARE_MODE_TRICK",   "SHARE_MODE_FUSION"};
// The terms agreement is shown on Korean devices only.
const std::vector<std::string> kKoreanTermsKeys = {
    "AGREE_TITLE", "AGREE_MESSAGE", "AGREE_SERVICE", "AGREE_PRIVACY", "AGREE_VIEW", "AGREE_OK"};

std::vector<std::uint8_t> readBytes(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

std::map<std::string, std::string> asMap(const ParsedTable& t) {
    std::map<std::string, std::string> m;
    for (const auto& e : t.entries) m[e.key] = e.value;
    return m;
}

struct LoadedTable {
    std::vector<std::uint8_t> bytes;
    ParsedTable parsed;
    std::map<std::string, std::string> texts;
};

LoadedTable loadBuilt(const std::string& code) {
    LoadedTable t;
    bool ok = false;
    t.bytes = readBytes(std::string(TC_TEST_ASSET_DIR) + "/txt/" + code + ".txt", &ok);
    EXPECT_TRUE(ok) << "txt/" << code << ".txt is missing from the built assets";
    t.parsed = parseTable(t.bytes);
    t.texts = asMap(t.parsed);
    return t;
}

// The reader the tables are judged by must itself follow the game's rules.
TEST(TextTableReader, FollowsTheTableRules) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::pair<std::string, std::string>> expected;
        bool unclosed;
    };
    const std::string nbsp = "\xA0";
    const std::vector<Case> cases = {
        {"two entries in a row", "[A]x[B]y", {{"A", "x"}, {"B", "y"}}, false},
        {"closing bracket straight into the next entry", "[A][B]y", {{"A", ""}, {"B", "y"}}, false},
        {"spaces, CR and LF around a value go; an inner line break stays",
         "[A] \r\n one\ntwo \r\n",
         {{"A", "one\ntwo"}},
         false},
        {"byte 0xA0 and tabs trimmed at both ends",
         "[\tK" + nbsp + "]" + nbsp + "v\t",
         {{"K", "v"}},
         false},
        {"text before the first bracket is ignored", "heading\nnotes\n[A]x", {{"A", "x"}}, false},
        {"an unclosed key ends the reading, earlier entries stay", "[A]x[B y", {{"A", "x"}}, true},
        {"the same key twice: both read, the later wins in the table",
         "[A]1[A]2",
         {{"A", "1"}, {"A", "2"}},
         false},
        {"0xFD ends the text", "[A]x\xFD[B]y", {{"A", "x"}}, false},
        {"a zero byte ends the text", std::string("[A]x\0[B]y", 9), {{"A", "x"}}, false},
        {"a final lone bracket reads nothing", "[A]x[", {{"A", "x"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedTable t = parseTable(bytesOf(c.input));
        ASSERT_EQ(t.entries.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(t.entries[i].key, c.expected[i].first);
            EXPECT_EQ(t.entries[i].value, c.expected[i].second);
        }
        EXPECT_EQ(t.unclosedKey, c.unclosed);
    }
    EXPECT_EQ(asMap(parseTable(bytesOf("[A]1[A]2")))["A"], "2");
}

TEST(TextTables, BuiltCopiesMatchTheCommittedSources) {
    for (const std::string& code : kLanguages) {
        SCOPED_TRACE(code);
        bool builtOk = false, srcOk = false;
        const auto built =
            readBytes(std::string(TC_TEST_ASSET_DIR) + "/txt/" + code + ".txt", &builtOk);
        const auto src =
            readBytes(std::string(TC_TEST_SOURCE_DIR) + "/assets/txt/" + code + ".txt", &srcOk);
        ASSERT_TRUE(builtOk && srcOk);
        EXPECT_EQ(built, src);
    }
}

TEST(TextTables, EveryTableIsCleanUtf8WithPlainLineFeeds) {
    for (const std::string& code : kLanguages) {
        SCOPED_TRACE(code);
        const LoadedTable t = loadBuilt(code);
        const std::string text(t.bytes.begin(), t.bytes.end());
        EXPECT_TRUE(tc::texttest::isValidUtf8(text));
        EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
        EXPECT_EQ(text.find('\r'), std::string::npos);
        // Either byte would silently cut the table short.
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(text.find('\xFD'), std::string::npos);
    }
}

TEST(TextTables, EveryTableHoldsEveryKeyOnceWithAFittingText) {
    for (const std::string& code : kLanguages) {
        SCOPED_TRACE(code);
        const LoadedTable t = loadBuilt(code);
        EXPECT_FALSE(t.parsed.unclosedKey);
        std::set<std::string> seen;
        for (const auto& e : t.parsed.entries) {
            SCOPED_TRACE(e.key);
            EXPECT_TRUE(seen.insert(e.key).second) << "repeated key hides the first text";
            EXPECT_FALSE(e.value.empty());
            // The game's key and text buffers hold 99 and 999 bytes.
            EXPECT_LE(e.key.size(), 99u);
            EXPECT_LE(e.value.size(), 999u);
            // Byte-wise trimming takes 0xA0 from either end, and that byte also ends many
            // UTF-8 letters: a text must survive the trim whole.
            EXPECT_TRUE(tc::texttest::isValidUtf8(e.value));
            EXPECT_EQ(e.value.find('['), std::string::npos);
        }
        std::vector<std::string> expected = kKeys;
        expected.insert(expected.end(), kDesktopHostKeys.begin(), kDesktopHostKeys.end());
        // The words the game writes on its pictures.
        for (const tc::captions::Caption& c : tc::captions::all()) expected.push_back(c.key);
        if (code == "ko")
            expected.insert(expected.end(), kKoreanTermsKeys.begin(), kKoreanTermsKeys.end());
        EXPECT_EQ(seen, std::set<std::string>(expected.begin(), expected.end()));
    }
}

TEST(TextTables, TranslationsAreInTheirOwnScript) {
    const LoadedTable en = loadBuilt("en");
    // Code-point ranges a table must use in every text (the game's name stays in Latin).
    const std::map<std::string, std::pair<char32_t, char32_t>> scripts = {
        {"ko", {0xAC00, 0xD7A3}}, {"ja", {0x3040, 0x30FF}}, {"ru", {0x0400, 0x04FF}},
        {"th", {0x0E00, 0x0E7F}}, {"hi", {0x0900, 0x097F}}, {"zhs", {0x4E00, 0x9FFF}},
        {"zht", {0x4E00, 0x9FFF}}};
    for (const std::string& code : kLanguages) {
        if (code == "en") continue;
        SCOPED_TRACE(code);
        const LoadedTable t = loadBuilt(code);
        for (const std::string& key : kKeys) {
            SCOPED_TRACE(key);
            auto it = t.texts.find(key);
            ASSERT_NE(it, t.texts.end());
            EXPECT_NE(it->second, en.texts.at(key)) << "left in English";
            auto script = scripts.find(code);
            if (script == scripts.end()) continue;
            bool found = false;
            for (char32_t cp : tc::texttest::toCodePoints(it->second))
                found = found || (cp >= script->second.first && cp <= script->second.second);
            EXPECT_TRUE(found);
        }
    }
}

TEST(TextTables, ChineseTablesKeepToTheirOwnCharacterSet) {
    // Common characters that differ between the two forms; a swapped or mixed table shows
    // at once.
    const std::u32string simplifiedOnly = U"确离开请对戏网连线欢评谢轻块游";
    const std::u32string traditionalOnly = U"確離開請對戲網連線歡評謝輕塊遊";
    auto uses = [](const LoadedTable& t, const std::u32string& set) {
        std::string found;
        for (const auto& [key, value] : t.texts)
            for (char32_t cp : tc::texttest::toCodePoints(value))
                if (set.find(cp) != std::u32string::npos) found += key + " ";
        return found;
    };
    const LoadedTable zhs = loadBuilt("zhs");
    const LoadedTable zht = loadBuilt("zht");
    EXPECT_EQ(uses(zhs, traditionalOnly), "");
    EXPECT_EQ(uses(zht, simplifiedOnly), "");
    EXPECT_NE(uses(zhs, simplifiedOnly), "");
    EXPECT_NE(uses(zht, traditionalOnly), "");
}

}  // namespace
