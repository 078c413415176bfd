// The game state: defaults, the device-language mapping, the image folder, field limits and
// the snapshot bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/match/GameManager.h"

using namespace tc;

namespace {

// GameManager is one shared instance, so this holds only while no earlier test in the process has
// changed it; it has to stay first.
TEST(GameState, DefaultsBeforeAnyHostAnswer) {
    // First use in this process: the initial values.
    GameManager* game = GameManager::getInstance();
    EXPECT_STREQ(game->getMyNationalCode(), "none");
    EXPECT_STREQ(game->getEnemyNationalCode(), "none");
    EXPECT_STREQ(game->getMyLanguageCode(), "en");
    EXPECT_STREQ(game->getVersion(), "1.0.0");
    EXPECT_STREQ(game->getEnemyName(), "Player");
    EXPECT_TRUE(game->isWin());
    EXPECT_FALSE(game->isNetwork());
    EXPECT_FALSE(game->isGoogleSingIn());
    EXPECT_EQ(game->getGameMode(), 0);
    EXPECT_EQ(game->getSocialBtnindex(), 0);
}

TEST(GameState, DeviceLanguageMapping) {
    struct Case {
        const char* device;
        const char* code;
    };
    // Matching is case-sensitive: "KO" falls back to "en", and "zh-Hans" gives "zht" while
    // "zh-hans-CN" gives "zhs". Chinese without a recognised simplified marker counts as
    // traditional, and "id" maps to "in".
    const Case cases[] = {
        {"ko_KR", "ko"},  {"pt-BR", "pt"},       {"id", "in"},       {"in_ID", "in"},
        {"KO", "en"},     {"k", "en"},           {"", "en"},         {nullptr, "en"},
        {"ja", "ja"},     {"de_DE", "de"},       {"es", "es"},       {"fr", "fr"},
        {"hi_IN", "hi"},  {"it", "it"},          {"ru", "ru"},       {"th", "th"},
        {"tr", "tr"},     {"vi_VN", "vi"},       {"en_GB", "en"},    {"nl_NL", "en"},
        {"zh_CN", "zhs"}, {"zh-hans-CN", "zhs"}, {"zh-hant", "zht"}, {"zh_TW", "zht"},
        {"zh_HK", "zht"}, {"zh", "zht"},         {"zh-Hans", "zht"},
    };
    for (const Case& c : cases) {
        // A null pointer cannot be traced as text, so it gets a readable label.
        SCOPED_TRACE(c.device ? c.device : "(null)");
        EXPECT_STREQ(GameManager::languageCodeFor(c.device), c.code);
    }
}

TEST(GameState, ImageLanguageFolder) {
    EXPECT_STREQ(GameManager::imageFolderFor("ko"), "kr");
    EXPECT_STREQ(GameManager::imageFolderFor("ja"), "jp");
    // Only some languages have a folder of their own here; others, and null, use the English one.
    EXPECT_STREQ(GameManager::imageFolderFor("zhs"), "en");
    EXPECT_STREQ(GameManager::imageFolderFor("en"), "en");
    EXPECT_STREQ(GameManager::imageFolderFor(nullptr), "en");
}

TEST(GameState, TextsAreCutToTheirFieldsAtACharacterBoundary) {
    GameManager* game = GameManager::getInstance();
    game->setEnemyName(std::string(300, 'n').c_str());
    EXPECT_EQ(std::strlen(game->getEnemyName()), 127u);
    // A short name after a long one leaves nothing of the long one behind.
    game->setEnemyName("Kim");
    EXPECT_STREQ(game->getEnemyName(), "Kim");
    const char* raw = game->getEnemyName();
    // Looks past the terminator: the rest of the field must be zero, not merely hidden behind the
    // end of the string.
    for (int i = 3; i < GameManager::kEnemyNameSize; ++i) ASSERT_EQ(raw[i], 0) << i;

    // 43 three-byte letters are 129 bytes: 42 fit.
    std::string hangul;
    for (int i = 0; i < 43; ++i) hangul += "가";
    game->setEnemyName(hangul.c_str());
    // The limit is 127 bytes, so a plain cut would keep one byte of the 43rd letter; the cut falls
    // back to 42 x 3 = 126.
    EXPECT_EQ(std::string(game->getEnemyName()), hangul.substr(0, 126));

    game->setMyNationalCode("KOREA");
    EXPECT_STREQ(game->getMyNationalCode(), "KORE");
    game->setEnemyNationalCode("US");
    EXPECT_STREQ(game->getEnemyNationalCode(), "US");
    // 13 characters cut to the 9 that fit.
    game->setVersion("1.2.3-beta.45");
    EXPECT_STREQ(game->getVersion(), "1.2.3-bet");
    game->setVersion("1.0.1é");  // 7 bytes: fits
    EXPECT_STREQ(game->getVersion(), "1.0.1é");
    game->setVersion("12345678é");  // 10 bytes: the letter would be split, so it goes
    EXPECT_STREQ(game->getVersion(), "12345678");
    game->setVersion(nullptr);
    EXPECT_STREQ(game->getVersion(), "");
    // The instance outlives this test, so the default values are put back for whatever runs next.
    game->setVersion("1.0.0");
    game->setMyNationalCode("none");
    game->setEnemyNationalCode("none");
    game->setEnemyName("Player");
}

TEST(GameState, StatusBytes) {
    GameManager* game = GameManager::getInstance();
    // The zero in the middle is deliberate: the status is raw bytes, not text, so it must not end
    // the copy. Hence memcmp as well.
    const unsigned char snapshot[4] = {0x12, 0x00, 0xFF, 0x80};
    game->setStatus(snapshot);
    EXPECT_EQ(std::memcmp(game->getStatus(), snapshot, 4), 0);
    // Null leaves the stored bytes as they are, unlike setVersion(), where it empties the field.
    game->setStatus(nullptr);
    EXPECT_EQ(std::memcmp(game->getStatus(), snapshot, 4), 0);
    game->resetStatus();
    const unsigned char zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(game->getStatus(), zero, 4), 0);
}

}  // namespace
