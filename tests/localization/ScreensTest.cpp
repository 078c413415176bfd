// Every screen and popup that shows words of the game's own, opened in every language: each
// caption holds its language's text, every character has a glyph in the face chosen for it,
// and the text fits the box its picture leaves for it (no line wider, no lines taller, no
// word cut). Each group of screens leaves a contact sheet, a row per language, under
// <build>/test-output/localization/ (with TC_L10N_FULL_SHOTS=1 also every screen at full
// size, under full/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MatchNotice.h"
#include "core/Utf8.h"
#include "core/png/Png.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/text/ScriptRuns.h"
#include "engine/text/TextLayout.h"
#include "game/match/GameManager.h"
#include "game/menus/MainLayer.h"
#include "game/menus/StageScene.h"
#include "game/persist/PlayerInfo.h"
#include "game/popups/AttendancePopup.h"
#include "game/popups/ChoicePopup.h"
#include "game/popups/FacebookPagePopup.h"
#include "game/popups/GPlusPopup.h"
#include "game/popups/GameOverPopup.h"
#include "game/popups/GameStartPopup.h"
#include "game/popups/GameTipPopup.h"
#include "game/popups/ItemGuidePopup.h"
#include "game/popups/SettingPopup.h"
#include "game/puzzle/GameScene.h"
#include "game/ui/Captions.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/RecordsCard.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"
#include "tests/localization/Languages.h"

namespace {

namespace fs = std::filesystem;
using tc::GameManager;
using tc::PlayerInfo;

// One column of a group's sheet. checkAll calls `open` once for each language, so it must set the
// state its screen depends on and not rely on what the screen before it left.
struct Screen {
    const char* name;
    // Opens the screen (the running scene is replaced before) and lets it settle.
    std::function<void()> open;
};

// The pictures whose captions each group of screens shows; together, every captioned
// picture.
const std::map<std::string, std::vector<std::string>> kGroupPictures = {
    {"menu",
     {"btn_classic.png",
      "btn_double.png",
      "btn_shape.png",
      "btn_spin.png",
      "btn_trick.png",
      "btn_fusion.png",
      "btn_achieve.png",
      "btn_leader.png",
      "btn_share.png",
      "btn_face.png",
      "more/more_480.png",
      "res/etc/youtube_480x800.webp",
      "more/callhome.png",
      "more/more.png",
      "option_sound_on.png",
      "option_sound_off.png",
      "option_review.png",
      "option_facebook.png",
      "res/gdpr/bt_option_gdpr.png",
      "slidemenu_bar.png",
      "mainmenu_side_signin.png",
      "mainmenu_side_signout.png",
      "everyday_txt.png",
      "everyday000.png",
      "everyday_get.png"}},
    {"stages",
     {"mode0.png", "mode1.png", "mode2.png", "mode3.png", "mode4.png", "mode5.png", "tip_spin.png",
      "tip_trick.png", "tip_fusion.png", "getfree.png", "getitem.png"}},
    {"puzzle",
     {"tip_full.png", "clear_menu.png", "clear_next.png", "multi_retry.png", "clear_tip000.png",
      "multi_cancel.png"}},
};

// The words the desktop host shows itself (its records card and the Share notice), which
// each group of screens shows.
const std::map<std::string, std::vector<std::string>> kGroupHostTexts = {
    {"desktop",
     {"RECORDS_TITLE", "RECORDS_NOTE", "RECORDS_CLEARED", "RECORDS_MATCHES", "RECORDS_AWARDS",
      "RECORDS_EARNED", "RECORDS_NOT_YET", "RECORDS_CLOSE", "SHARE_COPIED", "SHARE_NO_CLIPBOARD"}},
};

// The sets must be equal, so a new captioned picture that no group lists fails here, and so does a
// listed picture without a caption. checkAll then asks that each caption of a group's pictures was
// shown, and the two checks together leave no caption unopened. It needs no fixture, so it runs
// without the built content.
TEST(LocalizationScreens, TheGroupsCoverEveryCaptionedPicture) {
    // Sets, because one picture can carry several captions and would otherwise be counted once for
    // each.
    std::set<std::string> covered, captioned;
    for (const auto& [group, pictures] : kGroupPictures)
        covered.insert(pictures.begin(), pictures.end());
    for (const tc::captions::Caption& c : tc::captions::all()) captioned.insert(c.picture);
    EXPECT_EQ(covered, captioned);
}

// Drives the screens through the languages. checkAll opens each screen and hands the scene to
// checkCaptions and checkHostTexts; both go through checkLabels, which measures the text and notes
// its key in seenKeys_. After the last language checkAll compares those keys with what the group
// promises to show.
class Localization : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        // Skipping returns before the harness and the host are made. TearDown still runs, and
        // resetting its empty pointers does nothing.
        if (!fs::exists(std::string(TC_TEST_ASSET_DIR) + "/pack.plist"))
            GTEST_SKIP() << "content not built (build the tc_content target)";
        HarnessTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"));
        // Has to be set before the host is made from these answers on the next line.
        answers_.consentOn = true;  // the settings card then shows its privacy button
        host_ = std::make_unique<host::RecordingHost>(answers_);
        host_->install();
        PlayerInfo* player = PlayerInfo::getInstance();
        // Loading comes before the setters, so that what it reads does not replace the values
        // chosen here.
        player->load();
        player->setSound(true);
        player->setReviewPopup(true);
        player->setAttendanceDay(0);
        // Modes 3, 4 and 5 are the ones whose tips the stage test opens by itself, so their tips
        // are counted as shown beforehand.
        for (int mode = 3; mode <= 5; ++mode)
            for (int i = 0; i < 3; ++i) player->setGameTipShownTime(mode);
        GameManager* game = GameManager::getInstance();
        game->setNetwork(false);
        game->setGoogleSignIn(false);
        // Also creates the parent folder, where the sheets and the strips go; folders that already
        // exist are no error.
        fs::create_directories(eng::test::Harness::outputPath("localization/full"));
    }
    // The harness goes first, so a scene that calls the host while it is being taken down still
    // finds it. The language is set back because the loop in checkAll ends on zh_TW, which a later
    // test in this process could otherwise start with.
    void TearDown() override {
        HarnessTest::TearDown();
        host_.reset();
        GameManager::getInstance()->setMyLanguage("en_US");
    }

    // A new scene with one layer (booting the harness the first time).
    eng::Layer* bareScreen() {
        // The backdrop sits at order -1, below what the tests add to the layer. The scene owns the
        // layer, so the returned pointer is good until the next screen replaces that scene.
        eng::Scene* scene = eng::Scene::create();
        eng::Layer* layer = eng::Layer::create();
        layer->addChild(eng::ColorLayer::create(eng::Color4B{60, 72, 110, 255}), -1);
        scene->addChild(layer);
        run(scene);
        return layer;
    }
    void run(eng::Scene* scene) {
        // Without a running scene the harness has to boot with this one. Afterwards the scene is
        // replaced and one frame stepped, so that it is the running scene by the time a caller
        // adds a popup or firstLayer looks for it.
        if (!harness().runningScene()) {
            ASSERT_TRUE(harness().bootScene(scene));
        } else {
            eng::Director::getInstance()->replaceScene(scene);
            harness().step();
        }
    }
    // Finds the layer a popup is added to: the first child of the running scene, or null when
    // there is no scene, no child, or a child that is not a Layer. The tests add to it without a
    // check, so it suits scenes whose first child is a Layer.
    eng::Layer* firstLayer() const {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        if (!scene || scene->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<eng::Layer*>(scene->getChildren().front());
    }

    // Opens every screen in every language, checks their captions and writes the group's
    // contact sheet.
    void checkAll(const std::string& group, const std::vector<Screen>& screens) {
        // A screen of 480 by 800 pasted at half size fills one cell. The same 240 and 400 are the
        // limits in paste, so the two places must change together. The menu group with its 8
        // screens and 16 languages gives a sheet of 1920 by 6400 pixels.
        const int cellW = 240, cellH = 400;
        const int sheetW = cellW * int(screens.size());
        const int sheetH = cellH * int(std::size(l10n_test::kLanguages));
        // Casting the first factor makes the whole product a size_t calculation, so a large sheet
        // cannot overflow int. Four bytes a pixel, transparent until a screen is pasted.
        std::vector<std::uint8_t> sheet(std::size_t(sheetW) * sheetH * 4, 0);
        // Keys are gathered over the whole run of languages, so the check after the loop asks that
        // each was seen at least once, not once for each language.
        seenKeys_.clear();
        int row = 0;
        for (const l10n_test::Language& language : l10n_test::kLanguages) {
            SCOPED_TRACE(language.code);
            GameManager::getInstance()->setMyLanguage(language.device);
            // The device name must map to the table about to be read, zh_CN to zhs for instance;
            // otherwise the captions would be compared with another language's words.
            ASSERT_STREQ(GameManager::getInstance()->getMyLanguageCode(), language.code);
            const auto table = l10n_test::readTable(language.code);
            int column = 0;
            for (const Screen& screen : screens) {
                SCOPED_TRACE(screen.name);
                screen.open();
                checkCaptions(table);
                checkHostTexts(table);
                int w = 0, h = 0;
                std::vector<std::uint8_t> rgba;
                ASSERT_TRUE(harness().platform().readPixels(w, h, rgba));
                // The pixels are read after the checks on the same frame, so the sheet shows what
                // was measured. Column and row times the cell size give the cell's top left
                // corner.
                paste(w, h, rgba, sheet, sheetW, column * cellW, row * cellH);
                // Full-size pictures of every screen on request, to look at the glyphs.
                if (std::getenv("TC_L10N_FULL_SHOTS"))
                    harness().screenshot(eng::test::Harness::outputPath(
                        "localization/full/" + std::string(language.code) + "-" + screen.name +
                        ".png"));
                ++column;
            }
            // The language's own row, to look at closely.
            const auto begin =
                sheet.begin() + std::ptrdiff_t(std::size_t(row) * cellH * sheetW * 4);
            // Pixel rows lie one after another, so a language's row is one unbroken range. In the
            // menu sheet each takes 400 * 1920 * 4 = 3072000 bytes, and the second language starts
            // at that offset.
            const std::vector<std::uint8_t> strip(begin,
                                                  begin + std::ptrdiff_t(cellH) * sheetW * 4);
            // Written inside the loop, so the strips of finished languages are on disk even if a
            // later one stops the test before the whole sheet is written.
            EXPECT_TRUE(tc::png::writeAtomically(
                eng::test::Harness::outputPath("localization/" + group + "-" + language.code +
                                               ".png"),
                sheetW, cellH, 4, strip));
            ++row;
        }
        // Every caption of the group's pictures, and every text of the host's it shows, was
        // on one of its screens.
        if (auto pictures = kGroupPictures.find(group); pictures != kGroupPictures.end()) {
            // A group without an entry, as "desktop" has none, passes over this check; its
            // promises are in kGroupHostTexts.
            for (const std::string& picture : pictures->second)
                for (const tc::captions::Caption* c : tc::captions::of(picture))
                    EXPECT_TRUE(seenKeys_.count(c->key))
                        << picture << " " << c->key << " was on no screen";
        }
        if (auto texts = kGroupHostTexts.find(group); texts != kGroupHostTexts.end()) {
            for (const std::string& key : texts->second)
                EXPECT_TRUE(seenKeys_.count(key)) << key << " was on no screen";
        }
        const std::string path =
            eng::test::Harness::outputPath("localization/l10n-sheet-" + group + ".png");
        std::string why;
        EXPECT_TRUE(tc::png::writeAtomically(path, sheetW, sheetH, 4, sheet, &why)) << why;
    }

    // Every label on the running scene named `prefix` + a key: the key is in its language's
    // table, `own` checks the words against the table's text, and the text fits the box it
    // is set in, with no word of a spaced script cut and a glyph for every character.
    void checkLabels(
        const std::string& prefix, const std::map<std::string, std::string>& table,
        const std::function<void(const eng::Label&, const std::string& tableText)>& own) {
        // Searching backwards from position 0 tests whether the name starts with the prefix.
        // Hidden labels are left out, so a key counts as seen when the player could see it. A
        // screen without such labels passes here, and the check at the end of checkAll notices the
        // missing keys.
        std::vector<eng::Node*> labels = harness().findAll([&](const eng::Node* n) {
            return n->getName().rfind(prefix, 0) == 0 && eng::test::Harness::isShown(n);
        });
        eng::TextLayout* layout = eng::TextLayout::getInstance();
        for (eng::Node* node : labels) {
            auto* label = dynamic_cast<eng::Label*>(node);
            ASSERT_NE(label, nullptr);
            const std::string key = label->getName().substr(prefix.size());
            SCOPED_TRACE(key);
            auto it = table.find(key);
            ASSERT_NE(it, table.end()) << "the table has no " << key;
            own(*label, it->second);
            EXPECT_FALSE(label->getString().empty());

            // The text fits the box at the size it is set in.
            const eng::Size box = label->getDimensions();
            // The layout takes whole numbers. The width is rounded down, so the text is not
            // granted more room than the box has: a box 150.7 wide wraps at 150.
            const int size = int(std::lround(label->getSystemFontSize()));
            const int wrap = int(std::floor(box.width));
            // The text is laid out again here instead of trusting the label, which gives the real
            // width and the height over all its lines.
            const eng::TextBlock block = layout->layout(label->getString(), size, wrap);
            EXPECT_LE(block.width, wrap) << "\"" << label->getString() << "\" at " << size;
            EXPECT_LE(float(block.height), box.height)
                << "\"" << label->getString() << "\" at " << size << ": " << block.lines.size()
                << " lines";
            // No word of a spaced script is cut between two lines.
            for (const std::string& word : words(label->getString())) {
                // One character that allows a break on either side exempts the whole word. Chinese
                // text has no spaces, so a full caption can arrive here as a single word, and
                // breaking it over lines cuts nothing.
                bool ideographs = false;
                for (char32_t cp : tc::utf8::decode(word))
                    ideographs = ideographs || eng::script::breaksAnywhere(cp);
                if (!ideographs) {
                    // A width of 0 measures the word on one line, without wrapping. A word 130
                    // wide in a box of 120 can only have been split to fit, even though the block
                    // above stays within its width.
                    EXPECT_LE(layout->layout(word, size, 0).width, wrap)
                        << "\"" << word << "\" is cut at " << size;
                }
            }
            // Every character has a glyph (no boxes).
            for (char32_t cp : tc::utf8::decode(label->getString()))
                if (!eng::script::isSpace(cp)) {
                    // Spaces are passed over because they draw nothing. The code point is printed
                    // in hex, as a missing glyph could not be read in the message.
                    EXPECT_TRUE(layout->hasGlyph(cp, size))
                        << "no glyph for U+" << std::hex << std::uint32_t(cp);
                }
            // Also reached after a failed EXPECT, so a text that does not fit is not reported a
            // second time as shown nowhere. A failed ASSERT in this function returns before it.
            seenKeys_.insert(key);
        }
    }

    // Every caption label holds its table's text, in a box that lies on its picture.
    void checkCaptions(const std::map<std::string, std::string>& table) {
        checkLabels(tc::captions::kLabelPrefix, table,
                    [](const eng::Label& label, const std::string& text) {
                        // A caption has nothing filled in, so it must equal the table's text
                        // exactly, unlike the host's patterns.
                        EXPECT_EQ(label.getString(), text);
                        const eng::Node* picture = label.getParent();
                        ASSERT_NE(picture, nullptr);
                        const eng::Size box = label.getDimensions();
                        const eng::Vec2 at = label.getPosition();
                        const eng::Size whole = picture->getContentSize();
                        // The position is the middle of the box, in the picture's own coordinates.
                        // A box 100 wide at x 60 spans 10 to 110 and lies on a picture 120 wide.
                        // The half unit allows for rounding.
                        EXPECT_GE(at.x - box.width / 2, -0.5f);
                        EXPECT_GE(at.y - box.height / 2, -0.5f);
                        EXPECT_LE(at.x + box.width / 2, whole.width + 0.5f);
                        EXPECT_LE(at.y + box.height / 2, whole.height + 0.5f);
                    });
    }

    // The host's own labels (records card, Share notice) hold their table's pattern: its
    // words in order around the values filled in.
    void checkHostTexts(const std::map<std::string, std::string>& table) {
        checkLabels(host::kTextLabelPrefix, table,
                    [](const eng::Label& label, const std::string& pattern) {
                        // The filled-in values are not known here, so just the fixed words of the
                        // pattern can be compared.
                        const std::string& shown = label.getString();
                        std::size_t from = 0;
                        for (const std::string& part : literalParts(pattern)) {
                            std::size_t at = shown.find(part, from);
                            ASSERT_NE(at, std::string::npos)
                                << "\"" << shown << "\" lacks \"" << part << "\"";
                            // The search goes on behind the part just found, so the parts must
                            // come in the table's order and a repeated part needs a second
                            // occurrence.
                            from = at + part.size();
                        }
                    });
    }

    // The words of a table's pattern between its "{name}" marks.
    static std::vector<std::string> literalParts(const std::string& pattern) {
        // "Level {n} of {max}!" gives "Level ", " of " and "!". An empty pattern gives no parts.
        std::vector<std::string> parts;
        std::size_t from = 0;
        while (from < pattern.size()) {
            std::size_t open = pattern.find('{', from);
            std::size_t close = open == std::string::npos ? open : pattern.find('}', open);
            // With no mark left, or a brace that is not closed, the rest of the pattern is one
            // literal part, the brace included.
            if (close == std::string::npos) {
                parts.push_back(pattern.substr(from));
                break;
            }
            // A mark at the start, or two side by side, would give an empty part, which is left
            // out.
            if (open > from) parts.push_back(pattern.substr(from, open - from));
            from = close + 1;
        }
        return parts;
    }

    static std::vector<std::string> words(const std::string& text) {
        // The list starts with one empty word, and a separator opens a new one only if the current
        // word has letters, so runs of spaces make no empty words. " a  b " gives "a" and "b"; an
        // empty text gives an empty list. Splitting by bytes is sound, since UTF-8 does not use
        // the bytes of a space or newline inside a longer character.
        std::vector<std::string> out(1);
        for (char ch : text) {
            if (ch == ' ' || ch == '\n') {
                if (!out.back().empty()) out.emplace_back();
            } else {
                out.back() += ch;
            }
        }
        if (out.back().empty()) out.pop_back();
        return out;
    }

    // Pastes a screen at half size into the sheet.
    static void paste(int w, int h, const std::vector<std::uint8_t>& rgba,
                      std::vector<std::uint8_t>& sheet, int sheetW, int x0, int y0) {
        // Takes blocks of 2 by 2 pixels. An odd last row or column is dropped, and the second
        // limit keeps a larger screen from running into the next cell.
        for (int y = 0; y + 1 < h && y / 2 < 400; y += 2) {
            for (int x = 0; x + 1 < w && x / 2 < 240; x += 2) {
                for (int k = 0; k < 4; ++k) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += rgba[(std::size_t(y + dy) * w + x + dx) * 4 + k];
                    // The channel is the mean of four bytes, rounded down: 10, 20, 30 and 41 give
                    // 101 / 4 = 25. Alpha is fixed at 255, so the pasted part is opaque whatever
                    // the screen's own alpha was.
                    sheet[(std::size_t(y0 + y / 2) * sheetW + x0 + x / 2) * 4 + k] =
                        std::uint8_t(k == 3 ? 255 : sum / 4);
                }
            }
        }
    }

    // Popups are made after the screen under them: a frame step drains what was made
    // before it and not yet added.
    void openOnBareScreen(const std::function<eng::Node*()>& make, int tag, double settle = 0.4) {
        eng::Layer* screen = bareScreen();
        // The popup comes from a function and not ready made, so that bareScreen has stepped its
        // frame before the popup exists.
        eng::Node* popup = make();
        ASSERT_NE(popup, nullptr);
        screen->addChild(popup, 100, tag);
        harness().advance(settle);
    }

    // Declared before host_, so it is destroyed after the host that was built from it.
    host::RecordingHost::Answers answers_;
    std::set<std::string> seenKeys_;
    // Installing the host passes on no ownership, so this pointer keeps it alive while screens can
    // call it.
    std::unique_ptr<host::RecordingHost> host_;
};

TEST_F(Localization, MainMenuAndItsCards) {
    auto menu = [this] {
        run(tc::MainLayer::createScene());
        harness().advance(0.1);
    };
    // The menu must be running before the popup is made, both because its layer receives the popup
    // and because opening it steps a frame.
    auto onMenu = [this, menu](const std::function<eng::Node*()>& make, int tag) {
        menu();
        eng::Node* popup = make();
        ASSERT_NE(popup, nullptr);
        firstLayer()->addChild(popup, 100, tag);
        harness().advance(0.5);
    };
    checkAll("menu",
             {
                 {"menu-page",
                  [&] {
                      // The page button and the video button take turns from one menu to the next.
                      while (GameManager::getInstance()->getSocialBtnindex() % 2 == 0)
                          GameManager::getInstance()->increateSocialBtnIndex();
                      menu();
                  }},
                 {"menu-video",
                  [&] {
                      // Leaves an even index, where the page screen leaves an odd one. Looping on
                      // the parity works from whatever value the earlier menus left.
                      while (GameManager::getInstance()->getSocialBtnindex() % 2 != 0)
                          GameManager::getInstance()->increateSocialBtnIndex();
                      menu();
                  }},
                 {"settings-on",
                  [&] {
                      PlayerInfo::getInstance()->setSound(true);
                      onMenu([] { return tc::SettingPopup::create(); }, tc::SettingPopup::kTag);
                  }},
                 {"settings-off",
                  [&] {
                      PlayerInfo::getInstance()->setSound(false);
                      onMenu([] { return tc::SettingPopup::create(); }, tc::SettingPopup::kTag);
                      // Sound is on again for the screens that follow. The checks run after this
                      // line, on the popup already built with sound off.
                      PlayerInfo::getInstance()->setSound(true);
                  }},
                 {"service-in",
                  [&] {
                      GameManager::getInstance()->setGoogleSignIn(false);
                      onMenu([] { return tc::GPlusPopup::create(); }, tc::GPlusPopup::kTag);
                  }},
                 {"service-out",
                  [&] {
                      GameManager::getInstance()->setGoogleSignIn(true);
                      onMenu([] { return tc::GPlusPopup::create(); }, tc::GPlusPopup::kTag);
                      // Back to the signed-out state SetUp chose, before the next language opens
                      // its menu.
                      GameManager::getInstance()->setGoogleSignIn(false);
                  }},
                 {"attendance",
                  [&] { openOnBareScreen([=] { return tc::AttendancePopup::create(); }, 112); }},
                 {"quit",
                  [&] {
                      openOnBareScreen(
                          [] {
                              // A failed create passes through as null and is reported by the
                              // ASSERT in openOnBareScreen.
                              tc::ChoicePopup* quit = tc::ChoicePopup::create();
                              if (quit) quit->setType(tc::ChoicePopup::POPUP_QUIT_APP);
                              return quit;
                          },
                          tc::ChoicePopup::POPUP_QUIT_APP);
                  }},
             });
}

TEST_F(Localization, StageListTipsAndGuides) {
    auto stages = [this](int mode) {
        // The mode is set first because the stage scene is made without an argument and takes it
        // from the game manager.
        GameManager::getInstance()->setGameMode(mode);
        run(tc::StageScene::scene());
        harness().advance(0.1);
    };
    auto tip = [this, stages](int mode) {
        stages(mode);
        firstLayer()->addChild(tc::GameTipPopup::create(), 100, tc::GameTipPopup::kTag);
        harness().advance(0.4);
    };
    std::vector<Screen> screens;
    // Screen keeps a bare pointer to its name, so the names are literals; a string built in the
    // loop would be gone before checkAll reads it.
    const char* const stageNames[] = {"stages-0", "stages-1", "stages-2",
                                      "stages-3", "stages-4", "stages-5"};
    for (int mode = 0; mode <= 5; ++mode)
        screens.push_back({stageNames[mode], [stages, mode] { stages(mode); }});
    screens.push_back({"tip-spin", [tip] { tip(3); }});
    screens.push_back({"tip-trick", [tip] { tip(4); }});
    screens.push_back({"tip-fusion", [tip] { tip(5); }});
    screens.push_back(
        {"guide", [this] { openOnBareScreen([=] { return tc::ItemGuidePopup::create(); }, 119); }});
    // These functions are stored now and called later in checkAll, once for each language, so each
    // popup is made afresh.
    screens.push_back({"page-gift", [this] {
                           openOnBareScreen([=] { return tc::FacebookPagePopup::create(); }, 115);
                       }});
    checkAll("stages", screens);
}

TEST_F(Localization, PuzzleResultAndMatch) {
    // Sets up the outcome before the popup is created. Whether it was a match is given twice, to
    // the game manager and to create, and the two must agree.
    auto result = [this](bool inMatch, bool win, int stage) {
        GameManager::getInstance()->setGameMode(0);
        GameManager::getInstance()->setNetwork(inMatch);
        GameManager::getInstance()->setWin(win);
        PlayerInfo::getInstance()->setCurrentLevel(stage);
        // Early enough that the banner and the gift notice still show, late enough that
        // the buttons have faded in.
        openOnBareScreen([=] { return tc::GameOverPopup::create(inMatch); },
                         tc::GameOverPopup::kTag, 0.8);
        // The flag is cleared once the popup is up, so the next screen does not open as if in a
        // match.
        GameManager::getInstance()->setNetwork(false);
    };
    checkAll("puzzle", {
                           {"puzzle-max",
                            [&] {
                                GameManager::getInstance()->setGameMode(1);
                                PlayerInfo::getInstance()->setCurrentLevel(3);
                                // The hints are filled to their maximum before the scene is made;
                                // this is the group's one puzzle screen and has to show the
                                // full-stock caption.
                                PlayerInfo::getInstance()->setHintItem(PlayerInfo::kMaxHintItems);
                                run(tc::GameScene::scene());
                                harness().advance(0.1);
                            }},
                           {"result-clear", [&] { result(false, false, 8); }},
                           {"result-win", [&] { result(true, true, 1); }},
                           {"result-lose", [&] { result(true, false, 1); }},
                           {"versus",
                            [&] {
                                GameManager::getInstance()->setEnemyName("Rival");
                                // The names are up after 1 s; the cancel button, due at 10 s, is
                                // called early.
                                openOnBareScreen([=] { return tc::GameStartPopup::create(); },
                                                 tc::GameStartPopup::kTag, 1.2);
                                // openOnBareScreen does not return the popup, so it is searched
                                // for by type in the running scene.
                                auto* versus = dynamic_cast<tc::GameStartPopup*>(
                                    harness().findNode([](const eng::Node* n) {
                                        return dynamic_cast<const tc::GameStartPopup*>(n) !=
                                               nullptr;
                                    }));
                                ASSERT_NE(versus, nullptr);
                                versus->showCancelBtn(0);
                                // One frame lets the cancel button take its place before its
                                // caption is checked.
                                harness().step();
                            }},
                       });
}

}  // namespace

namespace {

TEST_F(Localization, TheDesktopsRecordsCardShareNoticeAndMatchCancel) {
    auto card = [this](bool progress) {
        PlayerInfo* player = PlayerInfo::getInstance();
        // Both cases write every value, because a played card would otherwise leave its numbers to
        // the next language's fresh one. With progress the modes get 0, 40, 80 up to 200, so the
        // card shows numbers of one, two and three digits.
        for (int mode = 0; mode < 6; ++mode) player->setClearLevel(mode, progress ? 40 * mode : 0);
        player->setWinCount(progress ? 123 : 0);
        player->setLoseCount(progress ? 45 : 0);
        bareScreen();
        ASSERT_TRUE(host::showRecordsCard());
        harness().advance(0.1);
    };
    auto notice = [this](bool copied) {
        bareScreen();
        // The share line is looked up when the screen opens, so it is in the language under test;
        // a missing entry gives an empty text instead of stopping here.
        const std::string line = host::DesktopHost::shareText(
            tc::StringUtil::Instance()->getText("SHARE_TEXT").value_or(""), 3, 27);
        // The key goes along with the notice so that its label can be matched with the same line
        // of the table.
        ASSERT_TRUE(host::showNotice(host::shareNotice(copied, line),
                                     copied ? "SHARE_COPIED" : "SHARE_NO_CLIPBOARD"));
        harness().advance(0.1);
    };
    // The match notice's Cancel button while the player waits for an opponent.
    std::unique_ptr<app::MatchNotice> waiting;
    auto cancel = [&] {
        bareScreen();
        // The pointer lives outside the lambda because the notice must still be there when
        // checkAll measures the screen. Assigning it after bareScreen means the previous
        // language's notice is destroyed once its scene has been replaced.
        waiting = std::make_unique<app::MatchNotice>([](int* serial) {
            *serial = 1;
            return std::string("waiting for an opponent (C: cancel)");
        });
        // The first function answers yes, so the button must be up once refresh has run; the
        // second does nothing, as the test does not press the button.
        waiting->offerCancel([] { return true; }, [] {});
        waiting->refresh();
        ASSERT_NE(waiting->cancelButton(), nullptr);
        harness().advance(0.1);
    };
    checkAll("desktop", {
                            {"records-fresh", [&] { card(false); }},
                            {"records-played", [&] { card(true); }},
                            {"share-copied", [&] { notice(true); }},
                            {"share-no-clipboard", [&] { notice(false); }},
                            {"match-cancel", cancel},
                        });
}

}  // namespace
