// The text tables themselves: each of the shipped languages holds every key of the English
// table, none of them empty, and the words the pictures still carry agree with the tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "game/ui/Captions.h"
#include "tests/localization/Languages.h"

namespace {

namespace fs = std::filesystem;

TEST(TextTables, EveryLanguageHoldsEveryKeyOfTheEnglishTable) {
    const auto english = l10n_test::readTable("en");
    ASSERT_FALSE(english.empty());
    for (const l10n_test::Language& language : l10n_test::kLanguages) {
        SCOPED_TRACE(language.code);
        const auto table = l10n_test::readTable(language.code);
        for (const auto& [key, text] : english) {
            auto it = table.find(key);
            ASSERT_NE(it, table.end()) << "no " << key;
            EXPECT_FALSE(it->second.empty()) << key << " is empty";
        }
    }
}

TEST(TextTables, EveryCaptionKeyIsInTheTables) {
    const auto english = l10n_test::readTable("en");
    for (const tc::captions::Caption& c : tc::captions::all())
        EXPECT_TRUE(english.count(c.key)) << c.picture << " asks for " << c.key;
}

TEST(TextTables, TheSourceFolderShipsExactlyTheLanguagesTheGameKnows) {
    std::set<std::string> files, known;
    for (const auto& entry : fs::directory_iterator(fs::path(TC_TEST_SOURCE_DIR) / "assets/txt"))
        if (entry.path().extension() == ".txt" && entry.path().stem() != "CMakeLists")
            files.insert(entry.path().stem().string());
    for (const l10n_test::Language& language : l10n_test::kLanguages) known.insert(language.code);
    EXPECT_EQ(files, known);
}

// The words lettered on a picture, from its committed SVG source.
std::string lettering(const std::string& frame) {
    pugi::xml_document doc;
    const fs::path svg = fs::path(TC_TEST_SOURCE_DIR) / "assets/art/frames" / (frame + ".svg");
    EXPECT_TRUE(doc.load_file(svg.c_str())) << svg;
    std::string words;
    for (pugi::xpath_node t : doc.select_nodes("//text")) words += t.node().child_value();
    return words;
}

TEST(TextTables, TheGamesServiceButtonsCarryTheMainMenusNames) {
    // The panel's English buttons are pictures; the main menu writes the same two names.
    const auto english = l10n_test::readTable("en");
    EXPECT_EQ(lettering("en/achieve_btn"), english.at("BTN_AWARDS"));
    EXPECT_EQ(lettering("en/leader_btn"), english.at("BTN_RANKING"));
}

TEST(TextTables, CaptionedPicturesCarryNoWordsOfTheirOwn) {
    // A word left in a picture would stay English beside the caption written over it.
    std::set<std::string> pictures;
    for (const tc::captions::Caption& c : tc::captions::all()) pictures.insert(c.picture);
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        const fs::path stem = fs::path(picture).replace_extension(".svg");
        fs::path svg = fs::path(TC_TEST_SOURCE_DIR) / "assets/art/frames" / stem;
        if (!fs::exists(svg)) svg = fs::path(TC_TEST_SOURCE_DIR) / "assets/art/files" / stem;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(svg.c_str())) << svg;
        std::string words;
        for (pugi::xpath_node t : doc.select_nodes("//text")) words += t.node().child_value();
        // The page prompt's "x5", the fusion tip's "+" and the trick card's "?" are figures,
        // not words.
        for (const char* figure : {"x5", "+", "?"})
            if (words == figure) words.clear();
        EXPECT_EQ(words, "");
    }
}

}  // namespace
