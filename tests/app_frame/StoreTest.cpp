// The value store's four files byte for byte, damaged files, and the player's progress
// rules, restart survival and crash safety.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "StoreChild.h"
#include "TestSupport.h"
#include "game/app/AchievementLink.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "host/recording/RecordingHost.h"

using namespace tc;

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;
using namespace testsupport::storechild;

// Shifting out the low byte first gives the stored order whatever the machine's own byte order is:
// le64(2) is 2 followed by seven zeros. The store's files open with their entry count in this
// form.
Bytes le64(std::uint64_t v) {
    Bytes b;
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

// Lets an expected file be spelled out as its count followed by its records, where a braced list
// of numbers stands for the raw bytes of one part.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An int or float record is a 4-byte id and a 4-byte value; a long takes 8 bytes for its value and
// a bool 1. The expected bytes are written by hand rather than taken from the store's encoders, so
// a change of layout that encoder and decoder share still fails here.
TEST(ValueStoreFiles, FlushWritesTheDocumentedBytes) {
    TempDir dir;
    DataSaveManager store(dir.path());
    // 205 is saved before 101, yet the file must list 101 (0x65) first: the order on disk comes
    // from the ids, not from the order of the calls.
    store.saveBool(205, false);
    store.saveBool(101, true);
    store.saveLong(211, -1);
    store.saveFloat(3, 1.0f);
    store.saveInt(1, 0x01020304);
    store.saveInt(-2, -2);
    ASSERT_TRUE(store.flush());

    EXPECT_EQ(readBytes(dir.file("boolData.dat")),
              cat({le64(2), {0x65, 0, 0, 0, 1}, {0xCD, 0, 0, 0, 0}}));
    EXPECT_EQ(readBytes(dir.file("longData.dat")), cat({le64(1), {211, 0, 0, 0}, Bytes(8, 0xFF)}));
    EXPECT_EQ(readBytes(dir.file("floatData.dat")),
              cat({le64(1), {3, 0, 0, 0}, {0x00, 0x00, 0x80, 0x3F}}));
    // Ascending id order: -2 before 1.
    EXPECT_EQ(readBytes(dir.file("intData.dat")), cat({le64(2),
                                                       {0xFE, 0xFF, 0xFF, 0xFF},
                                                       {0xFE, 0xFF, 0xFF, 0xFF},
                                                       {1, 0, 0, 0},
                                                       {4, 3, 2, 1}}));
}

// A type with no values in memory is skipped by a flush. The three bytes put in the float file
// could not even hold a count, so finding them unchanged shows that the file was not rewritten.
TEST(ValueStoreFiles, EmptyMapsLeaveTheirFilesAlone) {
    TempDir dir;
    writeBytes(dir.file("floatData.dat"), {1, 2, 3});
    DataSaveManager store(dir.path());
    store.saveInt(0, 2);
    ASSERT_TRUE(store.flush());
    EXPECT_TRUE(std::filesystem::exists(dir.file("intData.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("longData.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("boolData.dat")));
    EXPECT_EQ(readBytes(dir.file("floatData.dat")), (Bytes{1, 2, 3}));
}

TEST(ValueStoreFiles, RoundTripThroughANewStore) {
    TempDir dir;
    {
        DataSaveManager store(dir.path());
        // Id 7 is used for all four types at once, since each type has its own set of ids. The
        // long needs more than 32 bits, so a value cut to an int would show up.
        store.saveLong(7, 0x123456789ALL);
        store.saveInt(7, -5);
        store.saveFloat(7, 2.5f);
        store.saveBool(7, true);
        ASSERT_TRUE(store.flush());
    }
    DataSaveManager again(dir.path());
    again.load();
    EXPECT_EQ(again.getLong(7, 0), 0x123456789ALL);
    EXPECT_EQ(again.getInt(7, 0), -5);
    EXPECT_EQ(again.getFloat(7, 0), 2.5f);
    EXPECT_TRUE(again.getBool(7, false));
    EXPECT_EQ(again.getInt(8, 42), 42);  // absent: the caller's fallback
}

// One damaged int file and what must come of it: the entries still readable, and whether the next
// save has to put a copy of the original aside.
struct DamagedFile {
    const char* what;
    Bytes bytes;
    std::vector<std::pair<int, int>> expected;  // id, value read back
    bool keptBeside;                            // not what a save writes: copied aside
};

// The rule under test is to read entries in file order until either the count or the whole entries
// run out. A file whose length does not match its count is copied aside before it is replaced. A
// repeated id alone does not call for a copy, because count and length still agree.
TEST(ValueStoreFiles, DamagedIntFilesLoadWhatIsWholeAndAreKeptBeside) {
    Bytes three =
        cat({{1, 0, 0, 0, 10, 0, 0, 0}, {2, 0, 0, 0, 20, 0, 0, 0}, {3, 0, 0, 0, 30, 0, 0, 0}});
    const std::vector<DamagedFile> cases = {
        {"count 10, three whole entries and part of a fourth",
         cat({le64(10), three, {4, 0, 0, 0, 40, 0}}),
         {{1, 10}, {2, 20}, {3, 30}},
         true},
        {"a huge count",
         cat({le64(0xFFFFFFFFFFFFFFFFull), three}),
         {{1, 10}, {2, 20}, {3, 30}},
         true},
        {"count smaller than the entries", cat({le64(1), three}), {{1, 10}}, true},
        {"the same id twice: the first wins",
         cat({le64(2), {5, 0, 0, 0, 1, 0, 0, 0}, {5, 0, 0, 0, 2, 0, 0, 0}}),
         {{5, 1}},
         false},
        {"shorter than the count", {1, 0, 0}, {}, true},
        {"empty", {}, {}, true},
    };
    for (const DamagedFile& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeBytes(dir.file("intData.dat"), c.bytes);
        DataSaveManager store(dir.path());
        // Damage still counts as a successful load. False is for a file that is there but cannot
        // be read, which later saves must then leave alone.
        EXPECT_TRUE(store.load());
        for (int id = 0; id < 8; ++id) {
            // -99 occurs in none of the cases, so it marks an id that must be absent. Ids 0 to 7
            // take in the ids the cases use and some they do not, which catches entries made up
            // from leftover bytes.
            int expected = -99;
            for (auto [i, v] : c.expected)
                if (i == id) expected = v;
            EXPECT_EQ(store.getInt(id, -99), expected) << "id " << id;
        }
        // Loading leaves the file itself as it was.
        EXPECT_EQ(readBytes(dir.file("intData.dat")), c.bytes);

        // The next save replaces it with what was readable; the original stays beside.
        store.saveInt(7, 70);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(std::filesystem::exists(dir.file("intData.dat.damaged")), c.keptBeside);
        if (c.keptBeside) {
            EXPECT_EQ(readBytes(dir.file("intData.dat.damaged")), c.bytes);
        }
        DataSaveManager reread(dir.path());
        reread.load();
        // Comparing the encoded maps covers every int at once: the entries rescued from the
        // damaged file, the new id 7, and nothing besides.
        EXPECT_EQ(reread.encodeInts(), store.encodeInts());
    }
}

// Load only fills in ids that memory does not have yet: id 9 stays 123 although the file says 1.
// The fixture's startWith relies on this to seed values before a load.
TEST(ValueStoreFiles, LoadKeepsValuesAlreadyInMemoryAndOddBoolBytes) {
    TempDir dir;
    writeBytes(dir.file("intData.dat"), cat({le64(1), {9, 0, 0, 0, 1, 0, 0, 0}}));
    writeBytes(dir.file("boolData.dat"), cat({le64(1), {4, 0, 0, 0, 7}}));
    DataSaveManager store(dir.path());
    store.saveInt(9, 123);
    store.load();
    EXPECT_EQ(store.getInt(9, 0), 123);
    EXPECT_TRUE(store.getBool(4, false));
    ASSERT_TRUE(store.flush());
    // A bool byte other than 0 or 1 is written back as it was read.
    EXPECT_EQ(readBytes(dir.file("boolData.dat")), cat({le64(1), {4, 0, 0, 0, 7}}));
}

// One file that cannot be replaced makes the whole flush report failure, but must not hold back
// the others.
TEST(ValueStoreFiles, FailedWriteIsReportedAndKeepsTheOldFile) {
    TempDir dir;
    // A folder where the int file should be: it cannot be replaced by a file.
    std::filesystem::create_directory(dir.file("intData.dat"));
    DataSaveManager store(dir.path());
    store.saveInt(1, 1);
    store.saveBool(1, true);
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("intData.dat")));
    // The other files are still written.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("boolData.dat")));

    // The folder itself does not exist here, so there is nowhere to write and the flush has to say
    // so.
    DataSaveManager nowhere(dir.file("missing/folder"));
    nowhere.saveInt(1, 1);
    EXPECT_FALSE(nowhere.flush());
}

// --- player progress ----------------------------------------------------------------

// The games-service id the progress tests give each achievement code.
std::string idOf(int code) {
    return "CgkI-" + std::to_string(code);
}

// A player on a real store in a folder of its own, with a recording host to catch its reports and
// a clock the test moves by hand.
class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        host.install();
        linkAchievementsToHost(player);
        player.setClock([this] { return clock; });
        // Reports must carry whatever ids the deployment configured.
        for (int code = 59; code <= 76; ++code) player.setAchievementId(code, idOf(code));
    }
    // A record that starts from the given stored ints.
    void startWith(std::initializer_list<std::pair<int, int>> ints) {
        // The values go into the store's memory, not into a file; the load that follows keeps them
        // and the player picks them up as if they had been stored.
        for (auto [id, value] : ints) store.saveInt(id, value);
        player.load();
    }
    // Hands over the messages recorded so far and empties the host, so the next call returns just
    // what was sent in between.
    std::vector<host::RecordingHost::Message> achievementsSent() {
        std::vector<host::RecordingHost::Message> out = host.messages();
        host.clear();
        return out;
    }

    // The order of these members matters: the store is built from the folder's path and the player
    // from the store, and they are destroyed in reverse, so neither outlives what it was built on.
    TempDir dir;
    DataSaveManager store{dir.path()};
    PlayerInfo player{&store};
    host::RecordingHost host;
    std::int64_t clock = 1000000;
};

TEST_F(Progress, FirstStartDefaultsAndTheFirstSaveWritesEveryStoredId) {
    player.load();
    EXPECT_EQ(player.getHintItem(), 2);
    EXPECT_EQ(player.getAttendanceDay(), -1);
    EXPECT_TRUE(player.isSound());
    for (int m = 0; m < 6; ++m) EXPECT_EQ(player.getClearLevel(m), 0);
    EXPECT_EQ(player.getCurrentLevel(), 1);

    ASSERT_TRUE(player.save());
    // The sizes follow from 8 bytes of count plus the records: 14 ints of 8 bytes make 120, 21
    // bools of 5 make 113, and one long of 12 makes 20.
    EXPECT_EQ(readBytes(dir.file("intData.dat")).size(), 120u);
    EXPECT_EQ(readBytes(dir.file("boolData.dat")).size(), 113u);
    EXPECT_EQ(readBytes(dir.file("longData.dat")).size(), 20u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("floatData.dat")));

    // The ids in each file, in the order written.
    auto ids = [](const Bytes& file, std::size_t record) {
        // Steps over the 8-byte count, then takes the id at the start of each record. Two bytes of
        // it are enough, as the largest id expected is 212.
        std::vector<int> out;
        for (std::size_t p = 8; p + record <= file.size(); p += record)
            out.push_back(file[p] | file[p + 1] << 8);
        return out;
    };
    EXPECT_EQ(ids(readBytes(dir.file("intData.dat")), 8),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 201, 206, 208, 209, 210}));
    EXPECT_EQ(ids(readBytes(dir.file("boolData.dat")), 5),
              (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                112, 113, 114, 115, 116, 203, 204, 205, 207, 212}));
    // Default values as stored: hint items 2, attendance -1, sound on.
    DataSaveManager reread(dir.path());
    reread.load();
    EXPECT_EQ(reread.getInt(0, 0), 2);
    EXPECT_EQ(reread.getInt(201, 0), -1);
    EXPECT_TRUE(reread.getBool(205, false));
    // The fallback of 5 differs from the expected 0, so a 0 can only come from a stored entry.
    EXPECT_EQ(reread.getLong(211, 5), 0);
}

// A change that ends at 0 stamps the recharge time, even when the count was 0 already (0 - 1); the
// other results leave the time alone. With 2 + 2147483647 the plain sum does not fit an int, yet
// the count must still come out as 5.
TEST_F(Progress, HintItemCountStaysWithinZeroToFive) {
    struct Case {
        int start, delta, count;
        bool timeSet;
    };
    const Case cases[] = {{1, -1, 0, true},  {5, +1, 5, false},        {1, -3, 0, true},
                          {0, +1, 1, false}, {2, +5, 5, false},        {0, -1, 0, true},
                          {3, -1, 2, false}, {2, 2147483647, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.delta);
        TempDir own;
        DataSaveManager fresh(own.path());
        PlayerInfo p(&fresh);
        p.setClock([this] { return clock; });
        fresh.saveInt(0, c.start);
        // 5 is a marker for the stored time: it is still there afterwards unless the call replaced
        // it with the clock's 1000000.
        fresh.saveLong(211, 5);
        p.load();
        p.setHintItem(c.delta);
        EXPECT_EQ(p.getHintItem(), c.count);
        EXPECT_EQ(p.getHintItemTime(), c.timeSet ? clock : 5);
        // Every change is saved.
        DataSaveManager reread(own.path());
        reread.load();
        EXPECT_EQ(reread.getInt(0, -1), c.count);
    }
}

TEST_F(Progress, HintRechargeWaitsThreeHundredSeconds) {
    startWith({{0, 1}});
    // Going from 1 to 0 stamps the time at 1000000. At 1000299 one second remains, and at 1000300
    // none.
    player.setHintItem(-1);
    clock += 299;
    EXPECT_EQ(player.getHintRechargeRemaining(), 1);
    clock += 1;
    EXPECT_EQ(player.getHintRechargeRemaining(), 0);
}

TEST_F(Progress, ClearLevelNeverFallsButStillReportsAndSaves) {
    // Mode m keeps its clear level under int id m + 1, so id 3 is mode 2.
    startWith({{3, 9}});
    player.setClearLevel(2, 7);
    EXPECT_EQ(player.getClearLevel(2), 9);
    EXPECT_FALSE(achievementsSent().empty());
    DataSaveManager reread(dir.path());
    reread.load();
    EXPECT_EQ(reread.getInt(3, 0), 9);

    player.setClearLevel(2, 12);
    EXPECT_EQ(player.getClearLevel(2), 12);
    player.setClearLevel(9, 50);  // no such mode: nothing raised, nothing broken
    EXPECT_EQ(player.getClearLevel(9), 0);
}

TEST_F(Progress, CurrentLevelTipCountsAndCloudText) {
    player.load();
    // The level is limited at the top alone: 1500 becomes 1000, while -3 is kept as it is.
    player.setCurrentLevel(1500);
    EXPECT_EQ(player.getCurrentLevel(), 1000);
    player.setCurrentLevel(-3);
    EXPECT_EQ(player.getCurrentLevel(), -3);

    // 0 and 6 are no tip numbers and read as 99 rather than as a count of 0.
    EXPECT_EQ(player.getGameTipShownTime(0), 99);
    EXPECT_EQ(player.getGameTipShownTime(6), 99);
    player.setGameTipShownTime(3);
    player.setGameTipShownTime(3);
    player.setGameTipShownTime(0);
    EXPECT_EQ(player.getGameTipShownTime(3), 2);
    EXPECT_EQ(player.getGameTipShownTime(4), 0);

    Bytes before = readBytes(dir.file("intData.dat"));
    // Well-formed text, garbage and a null pointer are all treated alike: neither the values in
    // memory nor the int file may change.
    player.load_cloud("{\"clear\": [1000, 1000], /* comment */ \"hint\": 5}");
    player.load_cloud("not json at all {{{");
    player.load_cloud(nullptr);
    EXPECT_EQ(player.getClearLevel(0), 0);
    EXPECT_EQ(player.getHintItem(), 2);
    EXPECT_EQ(readBytes(dir.file("intData.dat")), before);
}

using Msg = host::RecordingHost::Message;
using Form = host::RecordingHost::Form;

// The report for an achievement reached in one step: the code and its configured id, with no
// number.
Msg unlock(int code) {
    return {Form::Text, code, {}, {idOf(code)}, {}};
}
// The report for an achievement that counts up, which carries the current value as well.
Msg progress(int code, int value) {
    return {Form::TextNumber, code, {value}, {idOf(code)}, {}};
}

// Uses a plain PlayerInfo because the Progress fixture replaces the ids with its own.
TEST(AchievementIds, ComeFromTheBuildSettingInCodeOrder) {
    std::vector<std::string> configured;
    std::string list = TC_ACHIEVEMENT_IDS;
    for (std::size_t start = 0;;) {
        // For the last item find returns npos; the length then runs past the end and substr cuts
        // it to what is left, so the item is added before the loop stops.
        std::size_t comma = list.find(',', start);
        configured.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Codes 59 to 76 make 18 ids. Stopping here on any other count keeps the index code - 59 below
    // within the list.
    ASSERT_EQ(configured.size(), 18u) << list;
    TempDir dir;
    DataSaveManager store(dir.path());
    PlayerInfo player(&store);
    for (int code = 59; code <= 76; ++code) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(player.getAchievementId(code).empty());
        EXPECT_EQ(player.getAchievementId(code), configured[static_cast<std::size_t>(code - 59)]);
    }
    EXPECT_EQ(player.getAchievementId(58), "");
    EXPECT_EQ(player.getAchievementId(77), "");
}

TEST_F(Progress, AchievementReportsFollowTheirSteps) {
    // Classic at 10, spin at 4, no wins: 59 unlocks; no 72/73 while W is 0.
    startWith({{1, 10}, {4, 4}});
    player.sendAchievement();
    // Whole vectors are compared, so the order of the reports counts too, with 76 ahead of 75. The
    // 14 in 71 and 76 is the sum of the clear levels, 10 + 4.
    EXPECT_EQ(achievementsSent(),
              (std::vector<Msg>{unlock(59), progress(60, 10), progress(62, 0), progress(64, 0),
                                progress(66, 4), progress(68, 0), progress(70, 0), progress(71, 14),
                                progress(74, 0), progress(76, 14), progress(75, 0)}));

    // Confirmed codes are not reported again; 75 and 76 always are. 73 is checked once W
    // reaches 100 even though 72 is confirmed.
    player.callback_Achievement(59);
    player.callback_Achievement(60);
    player.callback_Achievement(72);
    // Drops anything recorded up to now, so the list below holds only what setWinCount itself
    // sends.
    host.clear();
    player.setWinCount(100);
    EXPECT_EQ(achievementsSent(),
              (std::vector<Msg>{progress(62, 0), progress(64, 0), progress(66, 4), progress(68, 0),
                                progress(70, 0), progress(71, 14), unlock(73), progress(74, 100),
                                progress(76, 14), progress(75, 100)}));
}

// A code's flag is the code less 58, so 59 gives flag 1 and 74 gives 16; its bool is stored under
// id 100 plus the flag. 75 and 76 have no flag.
TEST_F(Progress, AchievementConfirmationSetsOnlyFlagsAndSavesOnlyWhatChanged) {
    player.load();
    struct Case {
        int code;
        int flag;    // 0: none
        bool saves;  // a new confirmation; repeats and codes of no flag change nothing
    };
    const Case cases[] = {{59, 1, true},  {74, 16, true}, {59, 1, false}, {75, 0, false},
                          {76, 0, false}, {58, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // With the file removed before every case, finding it again afterwards shows that this
        // very call saved.
        std::filesystem::remove(dir.file("boolData.dat"));
        player.callback_Achievement(c.code);
        EXPECT_EQ(std::filesystem::exists(dir.file("boolData.dat")), c.saves);
        if (c.flag) {
            EXPECT_TRUE(player.isAchievementConfirmed(c.flag));
        }
    }
    int confirmed = 0;
    for (int flag = 1; flag <= 16; ++flag) confirmed += player.isAchievementConfirmed(flag);
    EXPECT_EQ(confirmed, 2);
    // The last cases removed the bool file without writing it again, so a full save is needed
    // before it can be read back.
    player.save();
    DataSaveManager reread(dir.path());
    reread.load();
    EXPECT_TRUE(reread.getBool(101, false));
    EXPECT_TRUE(reread.getBool(116, false));
    // The fallback is true, so false here means that flag 15 is stored as not confirmed, not that
    // it is missing.
    EXPECT_FALSE(reread.getBool(115, true));

    // Many new confirmations at once (one frame's worth from the host) are written once.
    PlayerInfo::SaveBatch batch(&player);
    std::filesystem::remove(dir.file("boolData.dat"));
    for (int code = 60; code <= 73; ++code) player.callback_Achievement(code);
    EXPECT_FALSE(std::filesystem::exists(dir.file("boolData.dat")));
}

// --- other processes ----------------------------------------------------------------

TEST(ProgressAcrossProcesses, SurvivesARestartByteExact) {
    // The saving and the loading child are separate processes that share nothing but this folder,
    // so what the second one prints must have come from the files.
    TempDir dir;
    ASSERT_EQ(runStoreChild("save", dir.path(), nullptr), 0);
    Bytes ints = readBytes(dir.file("intData.dat"));
    Bytes bools = readBytes(dir.file("boolData.dat"));
    Bytes longs = readBytes(dir.file("longData.dat"));
    EXPECT_EQ(ints.size(), 120u);
    EXPECT_EQ(bools.size(), 113u);
    EXPECT_EQ(longs, cat({le64(1), {211, 0, 0, 0}, le64(1700000000)}));

    std::string state;
    ASSERT_EQ(runStoreChild("load", dir.path(), &state), 0);
    EXPECT_EQ(state, kSavedState);

    // A load and a save with nothing changed rewrites the same bytes.
    DataSaveManager store(dir.path());
    PlayerInfo player(&store);
    player.load();
    ASSERT_TRUE(player.save());
    EXPECT_EQ(readBytes(dir.file("intData.dat")), ints);
    EXPECT_EQ(readBytes(dir.file("boolData.dat")), bools);
}

TEST(ProgressAcrossProcesses, KilledWhileSavingLeavesWholeFiles) {
    TempDir dir;
    // All rounds use the same folder, so each child starts from what the previous kill left
    // behind.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Child child = spawnStoreChild("loop", dir.path());
        ASSERT_GE(child.pid, 0);
        // Let it get well into its loop (a varying number of saves), then kill it wherever
        // it is: most likely in the middle of writing a file.
        int last = 0;
        // Round 0 waits for 20 lines and round 11 for 97.
        for (int seen = 0; seen < 20 + 7 * round; ++seen)
            last = std::atoi(readLine(child.out).c_str());
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        // The pipe may hold lines the test has not read yet: the last one is the last
        // generation the child finished before it died.
        for (std::string line = readLine(child.out); !line.empty(); line = readLine(child.out))
            last = std::atoi(line.c_str());
        ::close(child.out);
        // A child that ended early gives empty lines, which atoi turns into 0, so this also
        // catches a child that never got going.
        ASSERT_GT(last, 0);

        // The sizes are taken before any store loads the folder, as a load may finish or drop an
        // interrupted save. Each file must be whole as the kill left it.
        Bytes ints = readBytes(dir.file("intData.dat"));
        Bytes bools = readBytes(dir.file("boolData.dat"));
        ASSERT_EQ(ints.size(), 120u);
        ASSERT_EQ(bools.size(), 113u);
        DataSaveManager store(dir.path());
        store.load();
        // The attendance day is the generation: the one last reported, or the next.
        int day = store.getInt(201, -99);
        // With 57 as the last line printed, 57 or 58 may be on disk: the child can finish a save
        // and die before it reports it. Less than 57 would mean a finished save was lost.
        EXPECT_GE(day, last);
        EXPECT_LE(day, last + 1);
        EXPECT_EQ(store.getInt(0, -99), 2);
    }
}

}  // namespace
