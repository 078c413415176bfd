// The notice the player sees while the progress cannot be kept: on the main menu, and over
// the result of a clear that could not be saved, naming the folder.
#include <gtest/gtest.h>

#include "engine/scene/Label.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/persist/ProgressNotice.h"
#include "game/popups/GameOverPopup.h"
#include "game/text/StringUtil.h"
#include "tests/files_clock/FilesClockSupport.h"
#include "tests/main_menu/MenuFixture.h"

namespace {

using files_clock::fs::path;

class ProgressNotice : public main_menu_test::MenuTest {
protected:
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(blocker(), ignored);
        tc::PlayerInfo::getInstance()->load();
        MenuTest::TearDown();
    }
    // A folder where the int file should be: there, and never readable.
    std::string blocker() const {
        return (path(tc::DataSaveManager::Instance()->folder()) / tc::DataSaveManager::kIntFile)
            .string();
    }
    // The notice's text among the running scene's nodes, or empty.
    static std::string noticeText(eng::Node* screen) {
        eng::Node* notice = screen ? screen->getChildByTag(tc::kProgressNoticeTag) : nullptr;
        if (!notice) return {};
        for (eng::Node* child : notice->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) return label->getString();
        return "(no text)";
    }
};

TEST_F(ProgressNotice, TheMenuAndTheResultOfAClearSayWhereTheProgressIsNotKept) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    ASSERT_TRUE(player->save());
    eng::Node* menu = bootMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(noticeText(menu), "");  // all is well: nothing to say

    std::filesystem::remove(blocker());
    std::filesystem::create_directories(blocker());
    EXPECT_FALSE(player->load());
    menu = bootMenu();
    ASSERT_TRUE(menu);
    const std::string folder = tc::DataSaveManager::Instance()->folder();
    const std::string menuText = noticeText(menu);
    EXPECT_NE(menuText.find(*tc::StringUtil::Instance()->getText("PROGRESS_NOT_KEPT")),
              std::string::npos)
        << menuText;
    EXPECT_NE(menuText.find(folder), std::string::npos) << menuText;
    EXPECT_TRUE(harness().screenshot(harness().outputPath("progress-not-kept-menu.png")));

    // A clear whose save fails says so over its result.
    player->setCurrentLevel(3);
    tc::GameOverPopup* result = tc::GameOverPopup::create(false);
    ASSERT_TRUE(result);
    menu->addChild(result, 100, tc::GameOverPopup::kTag);
    const std::string clearText = noticeText(result);
    EXPECT_NE(clearText.find(*tc::StringUtil::Instance()->getText("CLEAR_NOT_KEPT")),
              std::string::npos)
        << clearText;
    EXPECT_NE(clearText.find(folder), std::string::npos) << clearText;
    harness().advance(0.5);
    EXPECT_TRUE(harness().screenshot(harness().outputPath("clear-not-kept.png")));
}

}  // namespace
