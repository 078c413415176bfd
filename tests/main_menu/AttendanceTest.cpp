// The daily attendance: the day numbers (every date its own, never below the number older
// versions stored), the check on entering the main menu across day boundaries and a clock
// set back, the card's reward with its cap, and closing the card.
#include <gtest/gtest.h>

#include <ctime>

#include "MenuFixture.h"
#include "game/popups/AttendancePopup.h"

using namespace main_menu_test;
using tc::Attendance;

namespace {

// The C library's own calendar, counted in UTC so no time zone moves a day.
std::tm utcDate(std::time_t seconds) {
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return tm;
}

TEST(AttendanceDays, EveryDayFrom1900To2200HasTheNextNumber) {
    // 1 January 1900 is day 0; step one day at a time through three centuries.
    std::tm start{};
    start.tm_year = 0;
    start.tm_mday = 1;
    std::time_t first = timegm(&start);
    int expected = 0;
    for (std::time_t t = first; utcDate(t).tm_year < 300; t += 86400, ++expected) {
        std::tm day = utcDate(t);
        ASSERT_EQ(Attendance::dayNumber(day), expected)
            << day.tm_year + 1900 << " day " << day.tm_yday;
        // Numbers stored by older versions never lie ahead of today's.
        ASSERT_GE(Attendance::dayNumber(day), Attendance::legacyDayNumber(day));
    }
}

TEST(AttendanceDays, LeapYearEndNoLongerSharesItsNumberWithNewYear) {
    std::tm lastOf2024 = date(2024, 365), firstOf2025 = date(2025, 0);
    EXPECT_EQ(Attendance::legacyDayNumber(lastOf2024), Attendance::legacyDayNumber(firstOf2025));
    EXPECT_EQ(Attendance::dayNumber(firstOf2025), Attendance::dayNumber(lastOf2024) + 1);
}

TEST(AttendanceDays, OutOfRangeDatesStayInRange) {
    std::tm odd = date(2026, 9999);
    EXPECT_EQ(Attendance::dayNumber(odd), Attendance::dayNumber(date(2026, 365)));
    odd = date(2026, -5);
    EXPECT_EQ(Attendance::dayNumber(odd), Attendance::dayNumber(date(2026, 0)));
    odd.tm_year = 2000000000;
    EXPECT_GT(Attendance::dayNumber(odd), 0);
    odd.tm_year = -500;
    EXPECT_EQ(Attendance::dayNumber(odd), Attendance::legacyDayNumber(odd));
}

using AttendanceVisits = MenuTest;

// Each step enters the main menu on a date; the card opens on the first visit of a day.
TEST_F(AttendanceVisits, CardOpensOnceOnEachNewDay) {
    struct Visit {
        int year, dayOfYear;
        bool opens;
    };
    const Visit visits[] = {
        {2026, 100, true},   // first start
        {2026, 100, false},  // same day
        {2026, 101, true},   // next day
        {2024, 364, false},  // the clock set back to 30 December of a leap year: no card
        {2024, 365, true},   // 31 December: the next day rewards again
        {2025, 0, true},     // 1 January: a day of its own
        {2025, 0, false},   {2024, 365, false},  // the clock set back a day: no card
        {2025, 0, false},                        // and set right again: 1 January had its card
        {2025, 1, true},                         // a day not yet rewarded
        {2027, 10, true},                        // set ahead: a day of its own
        {2025, 1, false},  // set right on the same day: the rest of it is blocked
        {2025, 2, true},   // but the next day rewards, long before 2027 comes round
        {2025, 2, false},
    };
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setAttendanceDay(-1);
    int expectedHints = player->getHintItem();
    for (const Visit& v : visits) {
        SCOPED_TRACE(testing::Message() << v.year << " day " << v.dayOfYear);
        today = date(v.year, v.dayOfYear);
        tc::MainLayer* m = bootMenu();
        ASSERT_NE(m, nullptr);
        eng::Node* card = m->getChildByTag(tc::AttendancePopup::kTag);
        EXPECT_EQ(card != nullptr, v.opens);
        if (card) {
            EXPECT_NE(dynamic_cast<tc::AttendancePopup*>(card), nullptr);
        }
        if (v.opens) expectedHints = std::min(expectedHints + 1, 5);
        EXPECT_EQ(player->getHintItem(), expectedHints);
        if (card) card->removeFromParent();
    }
}

TEST_F(AttendanceVisits, AClockSetBackADayAndThenRightGivesOneRewardThatDay) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setAttendanceDay(-1);
    const int start = player->getHintItem();
    int cards = 0;
    for (int dayOfYear : {200, 199, 200, 199, 200}) {
        today = date(2026, dayOfYear);
        tc::MainLayer* m = bootMenu();
        ASSERT_NE(m, nullptr);
        if (eng::Node* card = m->getChildByTag(tc::AttendancePopup::kTag)) {
            ++cards;
            card->removeFromParent();
        }
    }
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(player->getHintItem(), start + 1);
    // The stored day is still the day rewarded: the next one opens the card.
    EXPECT_EQ(player->getAttendanceDay(), Attendance::dayNumber(date(2026, 200)));
    today = date(2026, 201);
    tc::MainLayer* next = bootMenu();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->getChildByTag(tc::AttendancePopup::kTag), nullptr);
}

TEST_F(AttendanceVisits, FirstStartRewardsOneItemAndStoresTheDay) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setAttendanceDay(-1);
    ASSERT_EQ(player->getHintItem(), 2);
    ASSERT_NE(bootMenu(), nullptr);
    EXPECT_EQ(player->getHintItem(), 3);
    // Stored on disk too: a fresh record over the same folder reads both.
    tc::DataSaveManager store(harness().writablePath());
    tc::PlayerInfo reloaded(&store);
    reloaded.load();
    EXPECT_EQ(reloaded.getAttendanceDay(), Attendance::dayNumber(today));
    EXPECT_EQ(reloaded.getHintItem(), 3);
}

TEST_F(AttendanceVisits, RewardNeverTakesTheCountAboveFive) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    player->setHintItem(5);
    player->setAttendanceDay(Attendance::today() - 1);
    tc::MainLayer* m = bootMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->getChildByTag(tc::AttendancePopup::kTag), nullptr);
    EXPECT_EQ(player->getHintItem(), 5);
}

TEST_F(AttendanceVisits, CardClosesWithItsButtonOrBackAndKeepsTheItem) {
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    for (bool byBack : {false, true}) {
        SCOPED_TRACE(byBack ? "back key" : "get button");
        player->setAttendanceDay(Attendance::today() - 1);
        int before = player->getHintItem();
        tc::MainLayer* m = bootMenu();
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->getChildByTag(tc::AttendancePopup::kTag), nullptr);
        // The card swallows touches: a mode button below does nothing.
        harness().tap(135, 610);
        harness().step();
        EXPECT_EQ(menu(), m);
        if (byBack)
            harness().pressBack();
        else
            harness().tap(240, 175);
        EXPECT_EQ(m->getChildByTag(tc::AttendancePopup::kTag), nullptr);
        EXPECT_EQ(player->getHintItem(), std::min(before + 1, 5));
    }
}

TEST_F(AttendanceVisits, GetButtonDimsWhilePressedAndOnlyALiftOverItCloses) {
    tc::PlayerInfo::getInstance()->setAttendanceDay(Attendance::today() - 1);
    tc::MainLayer* m = bootMenu();
    ASSERT_NE(m, nullptr);
    auto* card = dynamic_cast<tc::AttendancePopup*>(m->getChildByTag(tc::AttendancePopup::kTag));
    ASSERT_NE(card, nullptr);
    eng::Node* get = harness().findNode(
        [](const eng::Node* n) { return MenuTest::showsFrame(n, "everyday_get.png"); }, card);
    ASSERT_NE(get, nullptr);
    harness().touchDown(1, 240, 175);
    EXPECT_EQ(get->getOpacity(), 100);
    harness().touchMove(1, 240, 400);
    EXPECT_EQ(get->getOpacity(), 255);
    harness().touchUp(1, 240, 400);
    EXPECT_NE(m->getChildByTag(tc::AttendancePopup::kTag), nullptr);
    EXPECT_EQ(card->getPressedId(), 1);
}

}  // namespace
