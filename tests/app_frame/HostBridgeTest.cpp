// The host bridge both ways: the six message forms and the store-page rewrite, the consent
// calls, the entry points and their threading rule, and the recording and desktop hosts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/asset/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/match/GameManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"
#include "host/desktop/DesktopHost.h"
#include "host/recording/RecordingHost.h"

using namespace tc;

namespace {

using host::RecordingHost;
using Form = RecordingHost::Form;
using Msg = RecordingHost::Message;

// Puts the process-wide state the bridge writes back as a new launch has it.
void resetGameState() {
    // GameManager outlives each test, so these fields are written by hand. The language code, the
    // game mode and the current level are not among them; a test that changes one has to set it
    // back itself.
    GameManager* g = GameManager::getInstance();
    g->setNetwork(false);
    g->setWin(true);
    g->setGameFinish(false);
    g->setReadyForStart(false);
    g->setGoogleSignIn(false);
    g->setNeedTouchRestore(false);
    g->setEnemyStep(0);
    g->setEnemyWinCount(0);
    g->setEnemyLoseCount(0);
    g->resetStatus();
    // Later checks rely on these texts: a name that still reads "Player" or a version that still
    // reads "1.0.0" proves that an answer has not been stored yet.
    g->setEnemyName("Player");
    g->setEnemyNationalCode("none");
    g->setMyNationalCode("none");
    g->setVersion("1.0.0");
}

// Folders and recording host are new for each test, but GameManager, PlayerInfo, FileUtils and the
// scheduler are shared by the whole process. Whatever a test leaves in those would reach the next
// one, which is why the clean-up runs both before and after.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the progress is loaded, so that what a confirmation saves lands in this
        // test's own folder, where the tests look for boolData.dat.
        files->setWritablePath(writable.path());
        // As at launch: the progress is loaded before the host can confirm anything.
        PlayerInfo::getInstance()->load();
        files->addSearchPath(assets.path(), true);
        // One key with a different text per language is enough to tell from a lookup which table
        // is loaded.
        testsupport::writeText(assets.file("txt/en.txt"), "[BR_HELLO]Hello");
        testsupport::writeText(assets.file("txt/ko.txt"), "[BR_HELLO]안녕하세요");
        resetGameState();
        host.install();
        // As the launch does: this thread is the engine's.
        tc::host_entry::attachEngineThread();
    }
    void TearDown() override {
        resetGameState();
        std::vector<std::string> paths = files->getSearchPaths();
        // The entry is matched with a trailing slash. std::erase compares whole strings, so the
        // bare folder path would not match an entry that ends in one, and the deleted folder would
        // stay on the list.
        std::erase(paths, assets.path() + "/");
        files->setSearchPaths(paths);
        // Calls can be pending in the scheduler and in the bridge itself. Both are emptied, or a
        // call queued by this test could run in a later one and write into its state.
        eng::Director::getInstance()->getScheduler()->clearFunctionsQueuedForMainThread();
        tc::host_entry::discardQueuedWork();
    }
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // The fixture's members are destroyed after TearDown has returned, so the folders still exist
    // while it runs.
    testsupport::TempDir writable, assets;
    RecordingHost host;
    GameManager* game = GameManager::getInstance();
};

TEST_F(Bridge, EverySendFormReachesTheHostWithItsArguments) {
    Adapter* a = Adapter::getInstance();
    // Six bytes go in but four are expected at the host, so the byte form sends a fixed four-byte
    // snapshot whatever the array's real length.
    const unsigned char snapshot[6] = {1, 2, 3, 4, 5, 6};
    a->send(7);
    a->send(9, 2, 0);
    a->send(33, "com.vantoro.tilecrafter");
    a->send(51, "SCREEN_CLASSIC");
    a->send(60, "ach", 12);
    a->send(33, "pkg", 1);  // only the text form rewrites 33
    a->send(50, "MAINMENU", "SELECT", "MODE_SPIN");
    a->send(6, snapshot);
    // The cast selects the byte form. A null snapshot sends nothing, which is why ten calls leave
    // nine messages in the list below.
    a->send(6, static_cast<const unsigned char*>(nullptr));
    // Without a text there is no package to open, so the bare code keeps its number 33 where the
    // text form arrives as 35.
    a->send(33);
    EXPECT_EQ(host.messages(),
              (std::vector<Msg>{{Form::Code, 7, {}, {}, {}},
                                {Form::Numbers, 9, {2, 0}, {}, {}},
                                {Form::Text, 35, {}, {"com.vantoro.tilecrafter"}, {}},
                                {Form::Text, 51, {}, {"SCREEN_CLASSIC"}, {}},
                                {Form::TextNumber, 60, {12}, {"ach"}, {}},
                                {Form::TextNumber, 33, {1}, {"pkg"}, {}},
                                {Form::Event, 50, {}, {"MAINMENU", "SELECT", "MODE_SPIN"}, {}},
                                {Form::Bytes, 6, {}, {}, {1, 2, 3, 4}},
                                {Form::Code, 33, {}, {}, {}}}));
}

TEST_F(Bridge, ConsentCallsAndAMissingHost) {
    Adapter* a = Adapter::getInstance();
    host.answers().consentOn = true;
    // With 1, one query after the request still says no and the next says yes. The query made
    // before the request does not use up that count, otherwise the second one below would already
    // be true.
    host.answers().consentEndsAfterQueries = 1;
    EXPECT_FALSE(a->ump_getConsentProcessEnd());  // not requested yet
    a->ump_consentRequest();
    a->ump_showPrivacyOptions();
    EXPECT_FALSE(a->ump_getConsentProcessEnd());
    EXPECT_TRUE(a->ump_getConsentProcessEnd());
    EXPECT_TRUE(a->ump_getConsentOn());
    EXPECT_EQ(host.consentRequests(), 1);
    EXPECT_EQ(host.privacyOptionShows(), 1);

    // No host at all: messages vanish, both queries say no, nothing breaks.
    tc::HostLink::install(nullptr);
    a->send(57);
    a->send(33, "x");
    a->ump_consentRequest();
    EXPECT_FALSE(a->ump_getConsentOn());
    EXPECT_FALSE(a->ump_getConsentProcessEnd());
    // The consent calls made while the host was installed are counted apart and are not messages,
    // and the two sends after its removal did not reach it, so the list is still empty.
    EXPECT_EQ(host.messages().size(), 0u);
}

TEST_F(Bridge, MatchEndCodesOnlyCountDuringAMatch) {
    struct Case {
        int code;
        bool network;
        bool winBefore, winAfter, finishedAfter;
    };
    // During a network match 2, 5 and 23 end it as won and 4 ends it as lost. Outside one, 2, 4
    // and 23 change nothing, and neither do 3 and 99 even during a match. In the rows that end a
    // match winBefore is the opposite of winAfter, so a result that was not written would show.
    const Case cases[] = {
        {2, true, false, true, true},     {5, true, false, true, true},
        {23, true, false, true, true},    {4, true, true, false, true},
        {2, false, false, false, false},  {4, false, true, true, false},
        {23, false, false, false, false}, {3, true, false, false, false},
        {99, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " network " << c.network);
        // The previous row has changed these fields in the shared GameManager, so each row sets
        // its full starting state before the code is received.
        game->setNetwork(c.network);
        game->setWin(c.winBefore);
        game->setGameFinish(false);
        tc::host_entry::receive(c.code);
        EXPECT_EQ(game->isWin(), c.winAfter);
        EXPECT_EQ(game->isGameFinish(), c.finishedAfter);
    }
}

TEST_F(Bridge, PlainAndNumberCodesStoreTheirFields) {
    tc::host_entry::receive(7);
    EXPECT_TRUE(game->isReadyForStart());
    tc::host_entry::receive(10);
    EXPECT_TRUE(game->isGoogleSingIn());
    // 10 has just switched the sign-in on, so this shows that 11 really clears it and does not
    // merely find it off.
    tc::host_entry::receive(11);
    EXPECT_FALSE(game->isGoogleSingIn());
    tc::host_entry::receive(58);
    EXPECT_TRUE(game->isNeedTouchRestore());

    tc::host_entry::receiveDataII(9, 2);
    tc::host_entry::receiveDataII(26, 31);
    tc::host_entry::receiveDataII(27, 8);
    // 28 has no check of its own, but it comes last, so the three checks below also show that its
    // 5 overwrote none of the fields stored before it.
    tc::host_entry::receiveDataII(28, 5);
    EXPECT_EQ(game->getEnemyStep(), 2);
    EXPECT_EQ(game->getEnemyWinCount(), 31);
    EXPECT_EQ(game->getEnemyLoseCount(), 8);
}

TEST_F(Bridge, TextCodesStoreCopiesCutToTheirFields) {
    std::string name = "Opponent";
    tc::host_entry::receiveChar(24, name.c_str());
    // Eight letters replace eight, so a pointer kept to the host's text would now read X's in
    // place of the name.
    name.assign("XXXXXXXX");  // the host's text is gone after the call
    EXPECT_STREQ(game->getEnemyName(), "Opponent");
    // 18 and 24 both write the opponent's name, and the later call wins.
    tc::host_entry::receiveChar(18, "Inviter");
    EXPECT_STREQ(game->getEnemyName(), "Inviter");
    tc::host_entry::receiveChar(25, "JPN");
    EXPECT_STREQ(game->getEnemyNationalCode(), "JPN");
    tc::host_entry::receiveChar(52, "KR_LONG");
    // The field keeps four characters, so "KR_LONG" ends after "KR_L". The version below keeps
    // nine: "2.0.10-release" becomes "2.0.10-re".
    EXPECT_STREQ(game->getMyNationalCode(), "KR_L");
    tc::host_entry::receiveChar(57, "2.0.10-release");
    EXPECT_STREQ(game->getVersion(), "2.0.10-re");
    tc::host_entry::receiveChar(24, std::string(500, 'z').c_str());
    // 500 letters are cut to 127, and strlen finding an end there shows that the cut text is still
    // terminated.
    EXPECT_EQ(std::strlen(game->getEnemyName()), 127u);
    // A null text counts as an empty one: the name is cleared, not left at its old value.
    tc::host_entry::receiveChar(24, nullptr);
    EXPECT_STREQ(game->getEnemyName(), "");
    // Neither an unknown code nor the JSON text of 56 may end up in a text field; the version
    // stored above stands in for those fields here.
    tc::host_entry::receiveChar(99, "ignored");
    tc::host_entry::receiveChar(56, "{\"any\": 1}");
    EXPECT_STREQ(game->getVersion(), "2.0.10-re");
}

TEST_F(Bridge, LanguageAnswerLoadsItsTable) {
    // The region is dropped, so "ko_KR" selects "ko", and the table is loaded within the call
    // because this is the engine's thread.
    tc::host_entry::receiveChar(53, "ko_KR");
    EXPECT_STREQ(game->getMyLanguageCode(), "ko");
    EXPECT_EQ(tc::host_entry::getStr("BR_HELLO"), "안녕하세요");
    // A missing key and a null key both give an empty string, so the host needs no separate error
    // path for a lookup.
    EXPECT_EQ(tc::host_entry::getStr("BR_NO_SUCH_KEY"), "");
    EXPECT_EQ(tc::host_entry::getStr(nullptr), "");
    // An unknown language falls back to English, code and table together. That also leaves the
    // shared language at "en" for the next test.
    tc::host_entry::receiveChar(53, "xx");
    EXPECT_STREQ(game->getMyLanguageCode(), "en");
    EXPECT_EQ(tc::host_entry::getStr("BR_HELLO"), "Hello");
}

TEST_F(Bridge, SnapshotArraysNeedFourBytes) {
    const unsigned char six[6] = {9, 8, 7, 6, 5, 4};
    const unsigned char three[3] = {1, 1, 1};
    // 123 is used nowhere else in these tests: the array is stored although the code is not 6, and
    // its first four bytes become the status.
    tc::host_entry::receiveDataByteArray(123, six, sizeof six);
    EXPECT_EQ(std::memcmp(game->getStatus(), six, 4), 0);
    // Three bytes are too few, and a null pointer is refused even with a length of 4. Both leave
    // the earlier status whole; nothing is copied in part.
    tc::host_entry::receiveDataByteArray(6, three, sizeof three);
    tc::host_entry::receiveDataByteArray(6, nullptr, 4);
    EXPECT_EQ(std::memcmp(game->getStatus(), six, 4), 0);
}

TEST_F(Bridge, GettersAndAchievementConfirmation) {
    PlayerInfo* player = PlayerInfo::getInstance();
    player->setCurrentLevel(77);
    game->setGameMode(4);
    EXPECT_EQ(tc::host_entry::getMapLevel(), 77);
    EXPECT_EQ(tc::host_entry::getMode(), 4);
    EXPECT_EQ(tc::host_entry::getWinCount(), player->getWinCount());
    EXPECT_EQ(tc::host_entry::getLoseCount(), player->getLoseCount());
    // Two phones compare the network version before a match: it follows neither the app
    // version, the mode nor the match, or players of different builds could never meet.
    struct State {
        const char* version;
        int mode;
        bool network;
    };
    for (const State& s : {State{"1.0.0", 0, false}, State{"2.7.1", 5, true}, State{"", 3, true}}) {
        SCOPED_TRACE(s.version);
        // The version goes in through the host's own entry point, including an empty one, so the
        // network version is checked against each of the values a host might report.
        tc::host_entry::receiveChar(57, s.version);
        game->setGameMode(s.mode);
        game->setNetwork(s.network);
        EXPECT_EQ(tc::host_entry::getMode(), s.mode);
        EXPECT_EQ(tc::host_entry::getNetworkVersion(), 0);
    }
    // resetGameState covers neither the mode nor the level, so they are set back here for the
    // tests that follow.
    game->setGameMode(0);
    player->setCurrentLevel(1);

    // Achievement codes map to an index by subtracting 58: 61 confirms 3, and further down 62
    // confirms 4 and 64 confirms 6. Confirming also writes boolData.dat at once.
    tc::host_entry::callbackAchievement(61);
    EXPECT_TRUE(player->isAchievementConfirmed(3));
    EXPECT_TRUE(std::filesystem::exists(writable.file("boolData.dat")));
}

TEST_F(Bridge, CallsFromTheHostThreadWaitForTheEngineThreadWhereTheyMust) {
    tc::host_entry::attachEngineThread();
    PlayerInfo* player = PlayerInfo::getInstance();
    std::thread hostThread([] {
        // Single fields: stored at once.
        tc::host_entry::receive(7);
        tc::host_entry::receiveDataII(26, 5);
        // Texts, the language, and the progress: handed to the engine's thread.
        std::string name = "FromHost";
        tc::host_entry::receiveChar(24, name.c_str());
        // The queued call runs long after this text is gone, so it has to carry a copy of its own.
        name.clear();
        tc::host_entry::receiveChar(53, "ko");
        tc::host_entry::callbackAchievement(62);
        EXPECT_FALSE(tc::host_entry::isOnEngineThread());
    });
    // Joining first means that the fields written directly by the other thread can be read here
    // without a data race, and that its calls are all in the queue.
    hostThread.join();
    EXPECT_TRUE(tc::host_entry::isOnEngineThread());
    EXPECT_TRUE(game->isReadyForStart());
    EXPECT_EQ(game->getEnemyWinCount(), 5);
    // Still the value from resetGameState: the name is waiting in the queue, while the two single
    // fields above are already stored.
    EXPECT_STREQ(game->getEnemyName(), "Player");
    // The progress is process-wide, so an earlier run may have confirmed this achievement
    // already; the save that every confirmation makes into this test's own folder is what
    // shows whether it has run yet.
    EXPECT_FALSE(std::filesystem::exists(writable.file("boolData.dat")));

    // Stands in for the engine's next frame. It runs on the engine's thread, so the queued calls
    // may now touch the texts, the tables and the save file.
    eng::Director::getInstance()->getScheduler()->runFunctionsQueuedForMainThread();
    EXPECT_STREQ(game->getEnemyName(), "FromHost");
    EXPECT_STREQ(game->getMyLanguageCode(), "ko");
    EXPECT_TRUE(player->isAchievementConfirmed(4));
    EXPECT_TRUE(std::filesystem::exists(writable.file("boolData.dat")));
    tc::host_entry::receiveChar(53, "en");
}

TEST_F(Bridge, AFloodFromTheHostThreadIsBoundedAndSaidOnce) {
    std::vector<std::string> notices;
    // The lambda holds a reference to the local list, so the notice has to be taken out again
    // before the test returns.
    tc::host_entry::setDroppedCallsNotice([&](const std::string& t) { notices.push_back(t); });
    // The counter belongs to the process and may already be above zero, so only its growth is
    // checked.
    std::size_t before = tc::host_entry::droppedCalls();
    std::thread hostThread([] {
        // 20000 rounds queue two calls each, 40000 in all, with nobody draining the queue
        // meanwhile. The achievement codes run from 40 to 89, far outside the few that are
        // confirmed elsewhere here.
        for (int i = 0; i < 20000; ++i) {
            tc::host_entry::receiveChar(24, ("Name" + std::to_string(i)).c_str());
            tc::host_entry::callbackAchievement(40 + i % 50);  // in range or not, repeated
        }
        tc::host_entry::receiveChar(56, std::string(300 * 1024, ' ').c_str());  // too big to keep
    });
    hostThread.join();
    EXPECT_GT(tc::host_entry::droppedCalls(), before);
    EXPECT_EQ(notices.size(), 1u) << "said once";
    std::filesystem::remove(writable.file("boolData.dat"));
    eng::Director::getInstance()->getScheduler()->runFunctionsQueuedForMainThread();
    // 19999 is the last name sent. Had the full queue refused new calls in favour of old ones, an
    // earlier name would be left.
    EXPECT_STREQ(game->getEnemyName(), "Name19999") << "the newest calls are kept";
    tc::host_entry::setDroppedCallsNotice({});
}

TEST_F(Bridge, TextLookupsFromTheHostThreadSeeWholeTablesWhileTheyReload) {
    // The host may ask for a text on its own thread, at any moment, also while the engine's
    // thread is loading a table: it gets one table's text or the other's, never a torn one.
    tc::host_entry::receiveChar(53, "en");
    std::atomic<bool> stop{false};
    // Filled by the host thread alone and read after the join, so it needs no lock; the stop flag
    // is shared while both threads run and is therefore atomic.
    std::vector<std::string> odd;
    std::thread hostThread([&] {
        // The limit ends the thread even if the flag is never seen, and the flag ends it early
        // once the reloads are done.
        for (int i = 0; i < 5000 && !stop; ++i) {
            std::string text = tc::host_entry::getStr("BR_HELLO");
            if (text != "Hello" && text != "안녕하세요") odd.push_back(text);
        }
    });
    // Even rounds load Korean and odd ones English, so round 299 leaves the English table in
    // place.
    for (int i = 0; i < 300; ++i) StringUtil::Instance()->loadTxt(i % 2 ? "en" : "ko");
    stop = true;
    hostThread.join();
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(odd.empty()) << odd.size() << " torn texts, first: " << odd.front();
    tc::host_entry::receiveChar(53, "en");
}

TEST_F(Bridge, RecordingHostAnswersLikeARealHost) {
    host.answers().version = "3.1.4";
    host.answers().country = "KR";
    host.answers().language = "ko_KR";
    host.answers().confirmAchievements = true;
    Adapter::getInstance()->send(57);
    Adapter::getInstance()->send(52);
    Adapter::getInstance()->send(53);
    Adapter::getInstance()->send(64, "ach_64", 3);
    EXPECT_STREQ(game->getVersion(), "1.0.0");  // answers come later, as on a phone
    // Delivers the answers that the four sends left waiting. Until this call the version still has
    // its reset value.
    host.answerPending();
    EXPECT_STREQ(game->getVersion(), "3.1.4");
    EXPECT_STREQ(game->getMyNationalCode(), "KR");
    EXPECT_STREQ(game->getMyLanguageCode(), "ko");
    EXPECT_TRUE(PlayerInfo::getInstance()->isAchievementConfirmed(6));

    // In this mode the answer arrives inside send itself, so the new version can be checked right
    // after it with no answerPending between.
    host.answers().answerAtOnce = true;
    host.answers().version = "3.1.5";
    Adapter::getInstance()->send(57);
    EXPECT_STREQ(game->getVersion(), "3.1.5");
    tc::host_entry::receiveChar(53, "en");
}

// --- the desktop host ---------------------------------------------------------------

TEST(DesktopHostLocale, LanguageAndCountryOfTheLocale) {
    struct Case {
        const char* locale;
        const char* language;
        const char* country;
    };
    // Codeset and modifier are cut off first, so "C.UTF-8" is handled as "C" and gets the defaults
    // "en" and "none". The country is what follows an underscore, in capitals: "en_us" gives "US"
    // while its language text keeps the small letters. A hyphenated tag stays whole and yields no
    // country.
    const Case cases[] = {
        {"ko_KR.UTF-8", "ko_KR", "KR"},
        {"pt_BR", "pt_BR", "BR"},
        {"de_DE@euro", "de_DE", "DE"},
        {"C", "en", "none"},
        {"POSIX", "en", "none"},
        {"C.UTF-8", "en", "none"},
        {"", "en", "none"},
        {"zh-hans-CN", "zh-hans-CN", "none"},
        {"ja", "ja", "none"},
        {"en_us", "en_us", "US"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(host::DesktopHost::languageOfLocale(c.locale), c.language);
        EXPECT_EQ(host::DesktopHost::countryOfLocale(c.locale), c.country);
    }
}

TEST(DesktopHostLinks, OnlyWebAndStoreLinksOpen) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme has to stand at the very start and in small letters, and a space or a line break
    // anywhere refuses the link. A leading dash is refused too, as a command could take it for an
    // option.
    const Case cases[] = {
        {"https://example.com/page", true},
        {"http://example.com", true},
        {"market://details?id=a.b", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"", false},
        {"-https://x", false},
        {"HTTPS://x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(host::DesktopHost::isOpenableUrl(c.url), c.ok);
    }
    // The opener applies the same rule itself, so a caller that skipped isOpenableUrl still gets a
    // refusal.
    EXPECT_FALSE(host::DesktopHost::openWithXdgOpen("file:///etc/passwd"));
    EXPECT_TRUE(host::DesktopHost::isPackageName("com.vantoro.tilecrafter"));
    // The name becomes part of the store link, so characters that mean something in a link or a
    // path are turned down.
    EXPECT_FALSE(host::DesktopHost::isPackageName("com.x&y"));
    EXPECT_FALSE(host::DesktopHost::isPackageName("a/../b"));
    EXPECT_FALSE(host::DesktopHost::isPackageName(""));
}

class DesktopHostTest : public Bridge {
protected:
    void SetUp() override {
        // The base installs the recording host first; each test then installs a DesktopHost in its
        // place. The locale is set before that, so the desktop host finds ko_KR whenever it reads
        // it.
        Bridge::SetUp();
        saved_ = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
        ::setenv("LC_ALL", "ko_KR.UTF-8", 1);
    }
    void TearDown() override {
        // An unset variable and an empty one are both saved as an empty text, and both end up
        // unset.
        if (saved_.empty())
            ::unsetenv("LC_ALL");
        else
            ::setenv("LC_ALL", saved_.c_str(), 1);
        // Has to run before the base's TearDown, which takes the folder with the English table off
        // the search path.
        tc::host_entry::receiveChar(53, "en");
        Bridge::TearDown();
    }
    // The %s in the last link is the place where the package name is put in.
    host::DesktopHost::Settings settings() {
        return {"9.8.7", "", "https://example.com/page", "https://example.com/videos",
                "https://store.example/details?id=%s"};
    }
    std::string saved_;
    // Links the desktop host would open are collected here, so no browser starts during the test.
    std::vector<std::string> opened;
};

TEST_F(DesktopHostTest, AnswersTheLaunchQuestionsFromTheLocale) {
    host::DesktopHost desktop(settings(), [this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    desktop.install();
    Adapter* a = Adapter::getInstance();
    // No answerPending step is needed with this host: the three answers are stored by the time
    // each send returns.
    a->send(57);
    a->send(52);
    a->send(53);
    EXPECT_STREQ(game->getVersion(), "9.8.7");
    EXPECT_STREQ(game->getMyNationalCode(), "KR");
    EXPECT_STREQ(game->getMyLanguageCode(), "ko");
    EXPECT_EQ(tc::host_entry::getStr("BR_HELLO"), "안녕하세요");

    EXPECT_FALSE(a->ump_getConsentProcessEnd());
    // The consent step is over as soon as it is requested, and consent stays off, since the
    // desktop has no form to show.
    a->ump_consentRequest();
    EXPECT_TRUE(a->ump_getConsentProcessEnd());
    EXPECT_FALSE(a->ump_getConsentOn());

    // Switched on first, so that the refusal which comes back for the sign-in request is visible
    // as a change.
    game->setGoogleSignIn(true);
    a->send(10);
    EXPECT_FALSE(game->isGoogleSingIn());
    EXPECT_TRUE(opened.empty());
}

TEST_F(DesktopHostTest, LanguageOptionOverridesTheLocale) {
    host::DesktopHost::Settings s = settings();
    s.languageOverride = "ja";
    // LC_ALL still says ko_KR, so "ja" can only come from the option. The fixture writes no
    // Japanese table, hence the check on the code alone.
    host::DesktopHost desktop(s, [](const std::string&) { return true; });
    desktop.install();
    Adapter::getInstance()->send(53);
    EXPECT_STREQ(game->getMyLanguageCode(), "ja");
}

TEST_F(DesktopHostTest, OpensWebAndStorePages) {
    host::DesktopHost desktop(settings(), [this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    desktop.install();
    Adapter* a = Adapter::getInstance();
    a->send(29);
    a->send(30);
    a->send(33, "com.vantoro.tilecrafter");
    // Neither a text that is not a package name nor an empty one reaches the opener, so these two
    // sends add nothing to the list.
    a->send(33, "bad package; rm -rf /");
    a->send(35, "");
    // These codes and the event after them must pass without opening a page; the exact list below
    // would show an extra entry.
    for (int code : {13, 14, 31, 32, 45, 46, 47, 48, 49}) a->send(code);
    a->send(50, "MAINMENU", "SELECT", "SHARED");
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://example.com/page", "https://example.com/videos",
                          "https://store.example/details?id=com.vantoro.tilecrafter"}));

    // Links left unset in the build open nothing.
    host::DesktopHost bare({"1", "", "", "", ""}, [this](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    bare.install();
    opened.clear();
    a->send(29);
    a->send(30);
    // The package name is valid here, so it is the empty store link alone that keeps anything from
    // opening.
    a->send(33, "com.vantoro.tilecrafter");
    EXPECT_TRUE(opened.empty());
}

}  // namespace
