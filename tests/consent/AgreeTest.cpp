// The terms agreement end to end: Korean devices see the agreement screen first, the policy
// file comes over HTTPS from a local server with a certificate authority of the run's own,
// and the stored record moves exactly as the launch decision, the background check and OK
// say. Other languages never see the screen and make no request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PolicyServer.h"
#include "engine/asset/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/app/AppDelegate.h"
#include "game/app/IntroScene.h"
#include "game/bridge/AgreeLink.h"
#include "game/consent/AgreeLayer.h"
#include "game/consent/AgreeManager.h"
#include "host/desktop/DesktopAgreeLink.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/Harness.h"
#include "tests/harness/HarnessTest.h"
#include "tests/support/TempDir.h"

using namespace tc;
using consent_test::PolicyServer;

namespace {

// Boots the real app on a headless platform and follows the agreement record through one or more
// launches. The Agreement fixture joins a fake device link, a recording host, a local policy
// server and a clock that the test sets. A test prepares the language, the stored settings and the
// server's answer, calls launch, steps frames until the network has settled, and then checks the
// screen, the record and the request count. The server is shared by the whole run, while each test
// gets its own device folder. Launches within a test share that folder but not the engine or the
// manager.
constexpr std::time_t kLaunch = 1767000000;  // a fixed "now" for the launch time
constexpr long long kDay = 86400;

// Answers the app's questions about the device from plain fields, which a test changes before
// launch, and keeps the opened addresses in order instead of showing pages.
class FakeAgreeLink : public AgreeLink {
public:
    std::string language = "ko_KR";
    std::string package = "com.vantoro.tilecrafter";
    std::vector<std::string> opened;
    bool opensPages = true;  // false: a host with nowhere to open the pages
    std::string agm_getDeviceLanguage() override { return language; }
    bool canOpenUrl(const std::string&) const override { return opensPages; }
    std::string agm_getPackageName() override { return package; }
    void agm_openUrl(const char* url) override { opened.emplace_back(url); }
};

// One server for the whole suite, since making the certificates takes a moment; stopped when
// the tests end.
PolicyServer* sharedServer = nullptr;
// Created at the first call, so a run without any Agreement test makes no certificates. Its
// request count spans all tests, which is why they compare with a count taken beforehand.
PolicyServer& server() {
    if (!sharedServer) sharedServer = new PolicyServer();
    return *sharedServer;
}
// Googletest calls this TearDown after the last test. If no test asked for the server the pointer
// is still null, and deleting null does nothing.
class StopServer : public ::testing::Environment {
    void TearDown() override {
        delete sharedServer;
        sharedServer = nullptr;
    }
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. Googletest owns the environment and deletes it.
const auto* const stopServer = ::testing::AddGlobalTestEnvironment(new StopServer);

// The link is installed globally by address and the clock captures the fixture, so both must be
// taken out again before a test's fixture is destroyed.
class Agreement : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp and leaves out the test body, but TearDown still runs, so it
        // must cope with a harness that was never made.
        if (!server().ready()) GTEST_SKIP() << server().error();
        // The server outlives each test, so every test starts from this known answer and changes
        // it afterwards if it needs another.
        server().answer(200, "{\"version\": 20240301, \"chkday\": 5}");
        AgreeLink::install(&link_);
        host_.install();
        setSites(server().caFile(), 5.0);
        // The clock reads now_ at each call, so launch moves the app's time simply by assigning
        // it.
        AgreeManager::setClock([this] { return now_; });
        device_ = std::make_unique<Device>();
    }
    // The harness goes first because the running app still uses the manager, the link and the
    // host. Only then are the globals put back for the next test.
    void TearDown() override {
        harness_.reset();
        AgreeManager::closeInstance();
        AgreeManager::setClock(nullptr);
        AgreeManager::setSites({});
        AgreeLink::install(nullptr);
        tc::HostLink::install(nullptr);
    }

    // The pages and the policy file have separate addresses: links are built from policySite,
    // which the tests only compare as text, while the file is fetched from the local server. Call
    // it before launch.
    static void setSites(const std::string& ca, double timeout) {
        AgreeManager::Sites sites;
        sites.policySite = "https://policy.example.test/";
        sites.contentHost = server().baseUrl();
        sites.caFile = ca;
        sites.timeoutSeconds = timeout;
        AgreeManager::setSites(sites);
    }

    // The phone's storage, kept from one launch to the next.
    struct Device {
        // Must be declared before folder, because members are initialised in order and folder
        // takes its path from dir.
        tc::test::TempDir dir{"agree"};
        std::string folder = dir.path();
    };

    // A new launch of the app on the same device: a fresh engine and manager, the stored
    // settings read from the device's folder.
    eng::test::Harness& launch(std::time_t at) {
        // The old engine and manager must be gone before new ones are made on the same folder;
        // otherwise state in memory could pass for stored settings.
        harness_.reset();
        AgreeManager::closeInstance();
        // Set before boot, because the launch decision compares this time with the stored one.
        now_ = at;
        plat::HeadlessOptions options;
        options.writableDir = device_->folder;
        // The folder belongs to Device and must outlast this platform, since the next launch reads
        // the settings left there.
        options.keepWritableDir = true;
        harness_ = std::make_unique<eng::test::Harness>(options);
        // An ASSERT cannot be used in a function that returns a value, so a failed boot is
        // recorded and the test goes on.
        EXPECT_TRUE(harness_->boot(delegate_));
        return *harness_;
    }

    // Settings as the next launch would read them (written by the running one).
    void store(const std::string& savedTime, int version, int days) {
        // No launch here: a launch would ask the server, and that late request would be
        // counted against the launch under test.
        harness_.reset();
        AgreeManager::closeInstance();
        plat::HeadlessOptions options;
        options.writableDir = device_->folder;
        options.keepWritableDir = true;
        // A bare platform is enough to point UserDefault at the device's folder. It lives until
        // the end of this function, so the settings are flushed before it goes.
        plat::HeadlessPlatform platform(options);
        eng::UserDefault* settings = eng::UserDefault::getInstance();
        settings->setStringForKey(AgreeManager::kSaveTimeKey, savedTime);
        settings->setIntegerForKey(AgreeManager::kPolicyVersionKey, version);
        settings->setIntegerForKey(AgreeManager::kCheckDaysKey, days);
        settings->flush();
    }

    struct Record {
        std::string savedTime;
        int version = -1, days = -1;
    };
    static Record record() {
        eng::UserDefault* settings = eng::UserDefault::getInstance();
        return {settings->getStringForKey(AgreeManager::kSaveTimeKey, "<none>"),
                settings->getIntegerForKey(AgreeManager::kPolicyVersionKey, -1),
                settings->getIntegerForKey(AgreeManager::kCheckDaysKey, -1)};
    }

    // Frames with real time passing, until the manager has handled an answer or `seconds` go.
    void pumpUntilAnswered(double seconds) {
        // The limit uses the steady clock, not now_, which stands still during a launch. Running
        // out of time is not reported here; the caller's next check has to notice it.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // State 0 means that nothing has been settled yet; it becomes 1 after a usable answer and
        // 2 when OK came first.
        while (AgreeManager::getInstance()->getResponseState() == 0 &&
               std::chrono::steady_clock::now() < until) {
            harness_->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Frames with real time passing until every request has completed.
    void pumpUntilIdle(double seconds) {
        // Use this instead of pumpUntilAnswered when the answer is expected to be refused or
        // ignored, because the state then stays 0 and the other loop would run to its limit.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (eng::HttpClient::getInstance()->getPendingCount() > 0 &&
               std::chrono::steady_clock::now() < until) {
            harness_->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Two further frames let anything the last completion left for later run before the caller
        // checks.
        harness_->step(2);
    }

    // Looks only at the scene's direct children. Null stands both for no scene and for no
    // agreement layer, so tests that must know where the launch went also ask logoRunning().
    AgreeLayer* screen() const {
        eng::Scene* scene = harness_->runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<AgreeLayer*>(child)) return layer;
        return nullptr;
    }
    bool logoRunning() const {
        eng::Scene* scene = harness_->runningScene();
        if (!scene) return false;
        for (eng::Node* child : scene->getChildren())
            if (dynamic_cast<IntroScene*>(child)) return true;
        return false;
    }
    // Checks the type as well as the tag, since another kind of node may carry the same number.
    eng::Node* item(int tag) const {
        return harness_->findNode([tag](const eng::Node* n) {
            return dynamic_cast<const eng::MenuItem*>(n) && n->getTag() == tag;
        });
    }
    void tapItem(int tag) {
        eng::Node* node = item(tag);
        // A failed ASSERT in a helper leaves only the helper: the test is marked as failed but
        // continues after the call.
        ASSERT_NE(node, nullptr) << "item " << tag;
        harness_->tapNode(node);
        // One frame, so that the effect of the tap has been processed when the caller looks.
        harness_->step();
    }

    FakeAgreeLink link_;
    host::RecordingHost host_;
    AppDelegate delegate_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<eng::test::Harness> harness_;
    std::time_t now_ = kLaunch;
};

TEST(AgreementLanguage, OnlyLanguagesStartingWithKoInAnyCase) {
    struct Case {
        const char* language;
        bool korean;
    };
    // Only the first two letters count, in either case. A leading space is not trimmed, and the
    // country code "kr" does not pass for the language.
    const Case cases[] = {{"ko", true},          {"KO", true},  {"Ko_KR", true}, {"kO-kr", true},
                          {"ko_KR.UTF-8", true}, {"k", false},  {"", false},     {"en_US", false},
                          {"kr", false},         {"jp", false}, {" ko", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AgreeManager::isKoreanLanguage(c.language), c.korean) << '"' << c.language << '"';
}

TEST_F(Agreement, FirstLaunchShowsTheScreenAndOkStoresTheServersVersion) {
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(host_.consentRequests(), 0);  // the screen asks for it after OK
    pumpUntilAnswered(20);
    ASSERT_EQ(AgreeManager::getInstance()->getResponseState(), 1);
    // The time is already stored when the answer is handled, before OK; the version and the
    // interval are checked after it.
    EXPECT_EQ(record().savedTime, std::to_string(kLaunch));

    // OK only works once both boxes are ticked; unticking one disables it again.
    auto* ok = screen()->getOkButton();
    ASSERT_NE(ok, nullptr);
    // No box is ticked yet, so this tap must leave the screen where it is.
    tapItem(AgreeLayer::kOk);
    EXPECT_NE(screen(), nullptr);
    tapItem(AgreeLayer::kServiceBox);
    EXPECT_FALSE(ok->isEnabled());
    tapItem(AgreeLayer::kPrivacyBox);
    EXPECT_TRUE(ok->isEnabled());
    tapItem(AgreeLayer::kServiceBox);
    EXPECT_FALSE(ok->isEnabled());
    tapItem(AgreeLayer::kServiceBox);
    ASSERT_TRUE(ok->isEnabled());

    tapItem(AgreeLayer::kOk);
    harness_->step();
    EXPECT_TRUE(logoRunning());
    EXPECT_EQ(host_.consentRequests(), 1);
    Record r = record();
    EXPECT_EQ(r.version, 20240301);
    EXPECT_EQ(r.days, 5);

    // The next launch, a day later, goes straight to the logo and asks nothing.
    int before = server().requests();
    // One day is less than the five just stored, so no check is due.
    launch(kLaunch + kDay);
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(logoRunning());
    harness_->step(30);
    EXPECT_EQ(server().requests(), before);
}

TEST_F(Agreement, OkBeforeTheAnswerStoresTheFallBack) {
    // Without an answer the state is still 0 when OK is tapped, so the manager has only its own
    // fallback version and interval to store.
    server().hang();
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    tapItem(AgreeLayer::kServiceBox);
    tapItem(AgreeLayer::kPrivacyBox);
    tapItem(AgreeLayer::kOk);
    Record r = record();
    EXPECT_EQ(r.savedTime, std::to_string(kLaunch));
    EXPECT_EQ(r.version, AgreeManager::kFallbackVersion);
    EXPECT_EQ(r.days, AgreeManager::kFallbackCheckDays);
    EXPECT_EQ(AgreeManager::getInstance()->getResponseState(), 2);
}

TEST_F(Agreement, TheBackgroundCheckComesExactlyWhenItsDaysHavePassed) {
    const long long saved = kLaunch;
    store(std::to_string(saved), 20240301, 3);
    int before = server().requests();
    // Three days are 259200 seconds. At 259199 the check must not come; at exactly 259200 it must.
    launch(static_cast<std::time_t>(saved + 3 * kDay - 1));
    EXPECT_EQ(screen(), nullptr);
    harness_->step(20);
    // Proving that no request comes needs some real waiting, since a request could reach the
    // server after the frames have run. The count stays valid for the second launch.
    EXPECT_FALSE(server().waitForRequests(before + 1, 0.3));

    launch(static_cast<std::time_t>(saved + 3 * kDay));
    EXPECT_EQ(screen(), nullptr);  // the current launch goes on
    EXPECT_TRUE(server().waitForRequests(before + 1, 20));
    pumpUntilAnswered(20);
    // Same version, another interval: only the interval is stored, with the check's time.
    Record r = record();
    EXPECT_EQ(r.version, 20240301);
    EXPECT_EQ(r.days, 5);
    // The time of the check replaces the old one, so the new five-day interval counts from here
    // and not from the first agreement.
    EXPECT_EQ(r.savedTime, std::to_string(saved + 3 * kDay));
}

TEST_F(Agreement, ANewPolicyVersionAsksAgainAtTheNextLaunch) {
    store(std::to_string(kLaunch), 20230101, 7);
    server().answer(200, "{\"version\": 20250101, \"chkday\": 7}");
    launch(static_cast<std::time_t>(kLaunch + 8 * kDay));
    EXPECT_EQ(screen(), nullptr);
    pumpUntilAnswered(20);
    // Version 0 marks the agreement as outdated. The running launch is not interrupted; the next
    // one finds the 0 and shows the screen, although the last check is only a day old.
    EXPECT_EQ(record().version, 0);
    launch(static_cast<std::time_t>(kLaunch + 9 * kDay));
    EXPECT_NE(screen(), nullptr);
}

TEST_F(Agreement, AClockSetBackMakesTheCheckDue) {
    store(std::to_string(kLaunch), 20240301, 7);
    int before = server().requests();
    // The elapsed time is minus two days, which would never reach seven until the clock caught up,
    // so a negative span has to count as due.
    launch(static_cast<std::time_t>(kLaunch - 2 * kDay));
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(server().waitForRequests(before + 1, 20));
}

TEST_F(Agreement, SavedTimesThatReadAsZeroShowTheScreenAgain) {
    // The version and interval are good and only a day has passed, so the saved time alone brings
    // the screen back. "soon" and the empty text hold no number and read as zero.
    for (const char* saved : {"0", "soon", ""}) {
        store(saved, 20240301, 7);
        launch(kLaunch + kDay);
        EXPECT_NE(screen(), nullptr) << '"' << saved << '"';
    }
}

// Whatever goes wrong with the answer, nothing is written.
TEST_F(Agreement, AFailedOrUnusableAnswerWritesNothing) {
    struct Case {
        const char* what;
        int status;
        const char* body;
        bool hang;
        bool otherAuthority;
    };
    // One bad field spoils the whole answer: with a text interval even the good version beside it
    // is not used. The last two columns select a silent server and a certificate the client does
    // not accept.
    const Case cases[] = {
        {"status 404", 404, "{\"version\": 20240301}", false, false},
        {"no answer in time", 200, "", true, false},
        {"certificate of another authority", 200, "{\"version\": 20240301}", false, true},
        {"not JSON", 200, "version=20240301", false, false},
        {"an array", 200, "[20240301, 5]", false, false},
        {"a text version", 200, "{\"version\": \"20240301\"}", false, false},
        {"no version", 200, "{\"chkday\": 5}", false, false},
        {"version zero", 200, "{\"version\": 0, \"chkday\": 5}", false, false},
        {"negative version", 200, "{\"version\": -3}", false, false},
        {"a text interval", 200, "{\"version\": 20240301, \"chkday\": \"5\"}", false, false},
        {"a fraction", 200, "{\"version\": 20240301.5}", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device_ = std::make_unique<Device>();
        if (c.hang) {
            server().hang();
        } else {
            server().answer(c.status, c.body);
        }
        // The silent server gets a limit of one second, so the request gives up well within the
        // twenty that pumpUntilIdle allows.
        setSites(c.otherAuthority ? server().otherCaFile() : server().caFile(), c.hang ? 1 : 5);
        int before = server().requests();
        launch(kLaunch);
        ASSERT_NE(screen(), nullptr);
        // With the wrong authority the client breaks off before sending its request, so the
        // server's count cannot be relied on to rise.
        if (!c.otherAuthority) {
            EXPECT_TRUE(server().waitForRequests(before + 1, 20));
        }
        pumpUntilIdle(20);
        EXPECT_EQ(AgreeManager::getInstance()->getResponseState(), 0);
        Record r = record();
        EXPECT_EQ(r.savedTime, "<none>");
        EXPECT_EQ(r.version, -1);
        EXPECT_EQ(r.days, -1);
    }
}

// Unlike a text interval, a missing one or a whole number below 1 does not spoil the answer; it is
// replaced by 7 and the version still counts. Kept as it is, 0 would make the check due at every
// launch.
TEST_F(Agreement, AnIntervalMissingOrBelowOneDayReadsAsSeven) {
    for (const char* body : {"{\"version\": 20240301}", "{\"version\": 20240301, \"chkday\": 0}",
                             "{\"version\": 20240301, \"chkday\": -2}"}) {
        SCOPED_TRACE(body);
        device_ = std::make_unique<Device>();
        server().answer(200, body);
        launch(kLaunch);
        pumpUntilAnswered(20);
        EXPECT_EQ(AgreeManager::getInstance()->getServerCheckDays(), 7);
        tapItem(AgreeLayer::kServiceBox);
        tapItem(AgreeLayer::kPrivacyBox);
        tapItem(AgreeLayer::kOk);
        EXPECT_EQ(record().days, 7);
    }
}

TEST_F(Agreement, AnAnswerAfterTheManagerIsClosedIsIgnored) {
    server().answerLate();
    int before = server().requests();
    launch(kLaunch);
    AgreeManager::closeInstance();
    ASSERT_TRUE(server().waitForRequests(before + 1, 20));
    pumpUntilIdle(20);
    EXPECT_EQ(record().savedTime, "<none>");
}

TEST_F(Agreement, OtherLanguagesNeverSeeTheScreenNorAsk) {
    for (const char* language : {"en_US", "ja", "k", ""}) {
        link_.language = language;
        int before = server().requests();
        launch(kLaunch);
        EXPECT_EQ(screen(), nullptr) << language;
        EXPECT_TRUE(logoRunning()) << language;
        // Without the screen, the consent request comes during the launch itself; on a Korean
        // device it waits for OK.
        EXPECT_EQ(host_.consentRequests() > 0, true);
        harness_->step(20);
        EXPECT_FALSE(server().waitForRequests(before + 1, 0.2)) << language;
        EXPECT_EQ(record().savedTime, "<none>");
    }
}

TEST_F(Agreement, TheLinksOpenThePagesWithTheEscapedPackageName) {
    // Left unescaped, the & would add a second os parameter and the # would cut off everything
    // behind it. They must arrive as %26 and %23, and the = as %3D.
    link_.package = "com.vantoro.tilecrafter&os=ios#x";
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    tapItem(AgreeLayer::kServiceLink);
    tapItem(AgreeLayer::kPrivacyLink);
    ASSERT_EQ(link_.opened.size(), 2u);
    EXPECT_EQ(link_.opened[0],
              "https://policy.example.test/terms?game=com.vantoro.tilecrafter%26os%3Dios%23x"
              "&lang=ko&os=aos");
    EXPECT_EQ(link_.opened[1],
              "https://policy.example.test/personal?game=com.vantoro.tilecrafter%26os%3Dios%23x"
              "&lang=ko&os=aos");
}

TEST_F(Agreement, PagesTheHostCannotOpenGetNoButtonAndTheRestStaysPut) {
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    std::vector<eng::Vec2> shown;
    for (int tag : {AgreeLayer::kServiceBox, AgreeLayer::kPrivacyBox, AgreeLayer::kOk}) {
        ASSERT_NE(item(tag), nullptr);
        shown.push_back(item(tag)->getPosition());
    }
    ASSERT_NE(item(AgreeLayer::kServiceLink), nullptr);

    link_.opensPages = false;
    // OK was not tapped in the first launch, so the same device shows the screen again, this time
    // with a host that opens no pages.
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(item(AgreeLayer::kServiceLink), nullptr);
    EXPECT_EQ(item(AgreeLayer::kPrivacyLink), nullptr);
    int i = 0;
    // The order of the tags must match the first loop, because the positions are compared by
    // index.
    for (int tag : {AgreeLayer::kServiceBox, AgreeLayer::kPrivacyBox, AgreeLayer::kOk}) {
        ASSERT_NE(item(tag), nullptr);
        EXPECT_EQ(item(tag)->getPosition(), shown[i++]);
    }
    // Nor does the message speak of them.
    harness_->step();
    EXPECT_TRUE(eng::test::goldenMatch(*harness_, "agree_screen_no_view.png"));
    // The agreement itself still works without them.
    tapItem(AgreeLayer::kServiceBox);
    tapItem(AgreeLayer::kPrivacyBox);
    tapItem(AgreeLayer::kOk);
    harness_->step(2);
    EXPECT_TRUE(logoRunning());
    EXPECT_TRUE(link_.opened.empty());
}

TEST_F(Agreement, TheBackKeyEndsTheProgram) {
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    // Back must end the program and not merely close the layer, which would let the player pass
    // without agreeing.
    harness_->pressBack();
    EXPECT_TRUE(eng::Director::getInstance()->isEnding());
}

TEST_F(Agreement, TheScreenAsThePlayerSeesIt) {
    // With no answer coming, the picture cannot depend on when the network replies.
    server().hang();
    launch(kLaunch);
    ASSERT_NE(screen(), nullptr);
    // With one box ticked, the picture covers a ticked box, an empty box and an OK button that is
    // still disabled.
    tapItem(AgreeLayer::kServiceBox);
    harness_->step();
    EXPECT_TRUE(eng::test::goldenMatch(*harness_, "agree_screen.png"));
}

TEST(DesktopAgreeLink, AnswersFromTheLocaleOrTheOverrideAndOpensOnlyWebPages) {
    std::vector<std::string> opened;
    host::DesktopAgreeLink withOverride("ko", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(withOverride.agm_getDeviceLanguage(), "ko");
    EXPECT_EQ(withOverride.agm_getPackageName(), "com.vantoro.tilecrafter");
    withOverride.agm_openUrl("https://policy.example.test/terms?game=x");
    // Neither the file address nor the null reaches the opener, so the list below keeps its single
    // entry.
    withOverride.agm_openUrl("file:///etc/passwd");
    withOverride.agm_openUrl(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://policy.example.test/terms?game=x"});
    // What the terms screen asks before it shows a page's button: a build given no policy
    // site makes addresses without a scheme, which lead nowhere here.
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme alone does not decide: the last address begins with https but contains a bare
    // space and is refused.
    const Case cases[] = {{"https://policy.example.test/terms?game=x&lang=ko&os=aos", true},
                          {"http://policy.example.test/personal?game=x", true},
                          {"/terms?game=x&lang=ko&os=aos", false},
                          {"", false},
                          {"file:///etc/passwd", false},
                          {"https://policy.example.test/terms?game=a b", false}};
    for (const Case& c : cases) EXPECT_EQ(withOverride.canOpenUrl(c.url), c.opens) << c.url;
}

}  // namespace
