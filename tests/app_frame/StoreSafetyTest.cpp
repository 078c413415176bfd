// Progress is never lost: saves are read back wherever the folder is, files that cannot be
// read are never written over, nothing is saved before the launch loads, a file-size limit
// fails a save instead of ending the process, and a kill at any moment of a save leaves one
// whole saved state, never a mix of two.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StoreChild.h"
#include "TestSupport.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "host/recording/RecordingHost.h"

using namespace tc;
using namespace testsupport::storechild;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;
using testsupport::writeText;

void putSomething(DataSaveManager& store, int value = 37) {
    store.saveLong(211, 1234567890123LL);
    store.saveInt(1, value);
    store.saveFloat(2, 0.5f);
    store.saveBool(205, true);
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kStoreFolder = {"boolData.dat", "floatData.dat", "intData.dat",
                                               "longData.dat", "storeCommit.txt"};

TEST(ValueStoreFolders, SavesAreReadBackHoweverTheFolderIsSpelled) {
    TempDir dir;
    fs::create_directories(dir.file("sub"));
    // Below the working folder, as the desktop build's fallback folder is.
    const std::string below = "tc-store-rel-" + std::to_string(::getpid());
    fs::create_directories(below);
    const std::string up = fs::relative(dir.path(), fs::current_path()).string();
    const std::vector<std::string> folders = {below, "./" + below + "/", up, dir.path() + "/sub/..",
                                              dir.path() + "/./sub/../"};
    // Some spellings name the same folder: each case saves a value of its own.
    for (std::size_t k = 0; k < folders.size(); ++k) {
        const std::string& folder = folders[k];
        SCOPED_TRACE(folder);
        const int value = 100 + static_cast<int>(k);
        {
            DataSaveManager store(folder);
            putSomething(store, value);
            ASSERT_TRUE(store.flush());
        }
        DataSaveManager again(folder);
        EXPECT_TRUE(again.load());
        EXPECT_EQ(again.getLong(211, 0), 1234567890123LL);
        EXPECT_EQ(again.getInt(1, 0), value);
        EXPECT_EQ(again.getFloat(2, 0), 0.5f);
        EXPECT_TRUE(again.getBool(205, false));
    }
    fs::remove_all(below);
}

TEST(ProgressAcrossProcesses, WithoutAHomeFolderTheSavesAreStillReadBack) {
    // No HOME and no XDG_DATA_HOME: the engine keeps the saves below the working folder,
    // a relative path, and the next start must find them there.
    TempDir cwd;
    ChildSetup bare;
    bare.cwd = cwd.path();
    bare.withoutHome = true;
    ASSERT_EQ(runStoreChild("save", "-", nullptr, bare), 0);
    EXPECT_EQ(readBytes(cwd.file("tilecrafter-data/intData.dat")).size(), 120u);
    std::string state;
    ASSERT_EQ(runStoreChild("load", "-", &state, bare), 0);
    EXPECT_EQ(state, kSavedState);
}

TEST(ProgramRuns, WithoutAHomeFolderOneRunsProgressIsReadByTheNext) {
    // The program in a window (SDL's offscreen driver) falls back to ./tilecrafter-data/
    // when there is no home folder. The built-in player clears three stages, then, in a
    // second run, stage 1 again: the clear level read back must stay at 3.
    TempDir cwd;
    ChildSetup window;
    window.cwd = cwd.path();
    window.withoutHome = true;
    // The window's system libraries (D-Bus) keep what they allocate to the end, which the
    // leak checker of a sanitizer build would count against this run.
    window.moreEnv = {"DISPLAY=:0", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                      std::string("TILECRAFTER_ASSETS=") + TC_TEST_ASSET_DIR,
                      "ASAN_OPTIONS=detect_leaks=0"};
    auto play = [&](const char* stages) {
        Child run = spawnProgram(
            TC_TILECRAFTER_BIN,
            {"--mode", "classic", "--stage", "1", "--autoplay", "--stages", stages}, window);
        std::string last;
        for (std::string line = readLine(run.out); !line.empty(); line = readLine(run.out))
            last = line;
        ::close(run.out);
        int status = 0;
        ::waitpid(run.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return last;
    };
    auto clearLevel = [&] {
        DataSaveManager store(cwd.file("tilecrafter-data"));
        store.load();
        return store.getInt(1, -1);
    };
    ASSERT_EQ(play("3"), "cleared classic 3");
    ASSERT_EQ(clearLevel(), 3);
    ASSERT_EQ(play("1"), "cleared classic 1");
    EXPECT_EQ(clearLevel(), 3);
}

struct InTheWay {
    const char* what;
    const char* file;
    void (*make)(const std::string& path);
};

TEST(ValueStoreFiles, AFileThatCannotBeReadIsNeverWrittenOver) {
    std::vector<InTheWay> cases = {
        {"a folder in place of the int file", "intData.dat",
         [](const std::string& p) { fs::create_directory(p); }},
        {"a link to a card that is not there", "intData.dat",
         [](const std::string& p) { fs::create_symlink("/no-such-card/intData.dat", p); }},
        {"a folder in place of the commit record", "storeCommit.txt",
         [](const std::string& p) { fs::create_directory(p); }},
    };
    // Permissions stop reads only for an ordinary user (tests may run as root).
    if (::geteuid() != 0)
        cases.push_back({"a file without read permission", "intData.dat", [](const std::string& p) {
                             writeBytes(p, Bytes(16, 0));
                             ::chmod(p.c_str(), 0);
                         }});
    for (const InTheWay& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file(c.file);
        c.make(path);
        const fs::file_status before = fs::symlink_status(path);
        const bool record = std::string(c.file) == DataSaveManager::kCommitFile;

        DataSaveManager store(dir.path());
        EXPECT_FALSE(store.load());
        putSomething(store);
        EXPECT_FALSE(store.flush());
        EXPECT_FALSE(store.flush());  // and again: still never written over

        EXPECT_EQ(fs::symlink_status(path).type(), before.type());
        EXPECT_EQ(fs::symlink_status(path).permissions(), before.permissions());
        if (record) {
            // Without the record no save can be told whole: nothing is written.
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{c.file});
        } else {
            // The other files are still saved.
            DataSaveManager reread(dir.path());
            reread.load();
            EXPECT_EQ(reread.getLong(211, 0), 1234567890123LL);
            EXPECT_TRUE(reread.getBool(205, false));
            EXPECT_EQ(reread.getInt(1, -1), -1);
        }
        ::chmod(path.c_str(), 0644);
    }
}

TEST(ProgressAcrossProcesses, ALoadThatCouldNotOpenTheFilesNeverSavesOverThem) {
    // Also as root: a process out of file descriptors cannot open what is there.
    TempDir dir;
    ASSERT_EQ(runStoreChild("save", dir.path(), nullptr), 0);
    Bytes ints = readBytes(dir.file("intData.dat"));
    std::string said;
    ASSERT_EQ(runStoreChild("starved", dir.path(), &said), 0);
    EXPECT_EQ(said, "loaded=0 saved=0");
    EXPECT_EQ(readBytes(dir.file("intData.dat")), ints);
    std::string state;
    ASSERT_EQ(runStoreChild("load", dir.path(), &state), 0);
    EXPECT_EQ(state, kSavedState);
}

TEST(ProgressBeforeLoad, HostConfirmationsWaitForTheLoadAndSaveNothingBeforeIt) {
    TempDir dir;
    host::RecordingHost host;
    host.install();
    {
        DataSaveManager store(dir.path());
        PlayerInfo first(&store);
        first.load();
        first.setClearLevel(0, 12);
        first.setHintItem(+3);
    }
    const Bytes ints = readBytes(dir.file("intData.dat"));
    const Bytes bools = readBytes(dir.file("boolData.dat"));

    DataSaveManager store(dir.path());
    PlayerInfo player(&store);
    player.callback_Achievement(61);  // the host, before the launch got to the load
    player.callback_Achievement(75);
    EXPECT_FALSE(player.isAchievementConfirmed(3));
    EXPECT_EQ(readBytes(dir.file("intData.dat")), ints);
    EXPECT_EQ(readBytes(dir.file("boolData.dat")), bools);

    EXPECT_TRUE(player.load());
    EXPECT_EQ(player.getClearLevel(0), 12);
    EXPECT_EQ(player.getHintItem(), 5);
    EXPECT_TRUE(player.isAchievementConfirmed(3));
    for (int flag : {1, 2, 4, 16}) EXPECT_FALSE(player.isAchievementConfirmed(flag)) << flag;
    // The waiting confirmation was saved with the loaded progress.
    DataSaveManager reread(dir.path());
    reread.load();
    EXPECT_TRUE(reread.getBool(103, false));
    EXPECT_EQ(reread.getInt(1, 0), 12);
    EXPECT_EQ(reread.getInt(0, 0), 5);
}

TEST(ProgressAcrossProcesses, AHostConfirmationBeforeTheLaunchLoadsKeepsTheProgress) {
    // Through the host's entry point and the game's own record, in a fresh process.
    TempDir dir;
    ASSERT_EQ(runStoreChild("save", dir.path(), nullptr), 0);
    std::string expected = kSavedState;
    expected.replace(expected.find("ach2=0"), 6, "ach2=1");
    std::string state;
    ASSERT_EQ(runStoreChild("early", dir.path(), &state), 0);
    EXPECT_EQ(state, expected);
    ASSERT_EQ(runStoreChild("load", dir.path(), &state), 0);
    EXPECT_EQ(state, expected);
}

TEST(ProgressAcrossProcesses, AFileSizeLimitFailsTheSaveInsteadOfEndingTheProcess) {
    TempDir dir;
    ASSERT_EQ(runStoreChild("save", dir.path(), nullptr), 0);
    // 64 bytes: the long file fits, the int and bool files do not.
    std::string said;
    ChildSetup limit;
    limit.extra = {"64"};
    int status = runStoreChildStatus("limited", dir.path(), &said, limit);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "not saved");
    // The last whole save is what a new start reads, and nothing is left lying beside it.
    std::string state;
    ASSERT_EQ(runStoreChild("load", dir.path(), &state), 0);
    EXPECT_EQ(state, kSavedState);
    std::vector<std::string> expected = kStoreFolder;
    std::erase(expected, "floatData.dat");
    EXPECT_EQ(namesIn(dir.path()), expected);
}

TEST(ValueStoreCommit, LoadFinishesACommittedSaveAndDropsAnUncommittedOne) {
    TempDir dir;
    auto bytesOf = [](int value, bool flag) {
        DataSaveManager maker;
        maker.saveInt(1, value);
        maker.saveBool(2, flag);
        return std::pair{maker.encodeInts(), maker.encodeBools()};
    };
    {
        DataSaveManager first(dir.path());
        first.saveInt(1, 10);
        first.saveBool(2, true);
        ASSERT_TRUE(first.flush());
    }
    EXPECT_EQ(readBytes(dir.file("storeCommit.txt")),
              (Bytes{'g', 'e', 'n', 'e', 'r', 'a', 't', 'i', 'o', 'n', ' ', '1',  '\n',
                     'i', 'n', 't', 'D', 'a', 't', 'a', '.', 'd', 'a', 't', '\n', 'b',
                     'o', 'o', 'l', 'D', 'a', 't', 'a', '.', 'd', 'a', 't', '\n'}));
    const Bytes committed = readBytes(dir.file("intData.dat"));

    // Cut off before its commit: a newer file beside, the record still naming generation 1.
    auto [ints20, boolsOff] = bytesOf(20, false);
    writeBytes(dir.file("intData.dat.g2"), ints20);
    writeBytes(dir.file("boolData.dat.g2.tmp99999999.0"), boolsOff);
    {
        DataSaveManager store(dir.path());
        EXPECT_TRUE(store.load());
        EXPECT_EQ(store.getInt(1, 0), 10);
        EXPECT_TRUE(store.getBool(2, false));
    }
    EXPECT_EQ(readBytes(dir.file("intData.dat")), committed);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"boolData.dat", "intData.dat", "storeCommit.txt"}));

    // Committed, then cut off after the bool file's rename and before the int file's.
    auto [ints30, boolsOff30] = bytesOf(30, false);
    writeBytes(dir.file("intData.dat.g2"), ints30);
    writeBytes(dir.file("boolData.dat"), boolsOff30);
    writeText(dir.file("storeCommit.txt"), "generation 2\nintData.dat\nboolData.dat\n");
    DataSaveManager store(dir.path());
    EXPECT_TRUE(store.load());
    EXPECT_EQ(store.getInt(1, 0), 30);
    EXPECT_FALSE(store.getBool(2, true));
    EXPECT_EQ(readBytes(dir.file("intData.dat")), ints30);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"boolData.dat", "intData.dat", "storeCommit.txt"}));

    // The next save goes on from there.
    store.saveInt(1, 40);
    ASSERT_TRUE(store.flush());
    Bytes record = readBytes(dir.file("storeCommit.txt"));
    EXPECT_EQ(std::string(record.begin(), record.end()),
              "generation 3\nintData.dat\nboolData.dat\n");
}

// --- killed while saving ------------------------------------------------------------

// The generation each of the four files holds, as the child's "churn" mode writes them (-1:
// the file does not hold one generation's values throughout).
std::array<long long, 4> generationsOnDisk(const std::string& folder) {
    DataSaveManager store(folder);
    store.load();
    std::array<long long, 4> g{};
    const std::int64_t code = store.getLong(211, 1) - 1;
    g[0] = code % 7919 == 0 && store.getLong(300, 0) == -(code / 7919) ? code / 7919 : -1;
    g[1] = store.getInt(201, 201) - 201;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 206, 208, 209, 210})
        if (store.getInt(id, id) - id != g[1]) g[1] = -1;
    g[2] = static_cast<long long>(store.getFloat(1, 0));
    if (store.getFloat(2, 0) != -store.getFloat(1, 0)) g[2] = -1;
    long long bits = 0;
    for (int bit = 0; bit < 16; ++bit)
        bits |= static_cast<long long>(store.getBool(101 + bit, false)) << bit;
    g[3] = store.getBool(205, false) == (bits & 1) ? bits : -1;
    return g;
}

TEST(ProgressAcrossProcesses, AThousandKillsWhileSavingNeverMixTwoSaves) {
    constexpr int kRounds = 1000;
    TempDir dir;
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> linesToWait(0, 3);
    std::uniform_int_distribution<int> microseconds(0, 4000);

    int kills = 0, mixed = 0, lost = 0;
    long long before = 0;  // the generation on disk before this round
    std::string firstProblem;
    for (int round = 0; round < kRounds; ++round) {
        Child child = spawnStoreChild("churn", dir.path());
        ASSERT_GE(child.pid, 0);
        long long printed = -1;
        // Into the child's saves (or, for 0, still in its start and load), then a pause that
        // lands the kill anywhere in a save.
        for (int n = linesToWait(random); n > 0; --n) {
            std::string line = readLine(child.out);
            if (line.empty()) break;
            printed = std::atoll(line.c_str());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        for (std::string line = readLine(child.out); !line.empty(); line = readLine(child.out))
            printed = std::atoll(line.c_str());
        ::close(child.out);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;

        std::array<long long, 4> g = generationsOnDisk(dir.path());
        const long long low = std::max(before, printed);
        auto problem = [&](const char* what) {
            if (firstProblem.empty())
                firstProblem = std::string(what) + " in round " + std::to_string(round) +
                               ": long " + std::to_string(g[0]) + ", int " + std::to_string(g[1]) +
                               ", float " + std::to_string(g[2]) + ", bool " +
                               std::to_string(g[3]) + "; last finished " + std::to_string(low);
        };
        if (g[0] < 0 || g[0] != g[1] || g[1] != g[2] || (g[1] & 0xFFFF) != g[3]) {
            ++mixed;
            problem("mixed");
        } else if (g[1] != low && g[1] != low + 1) {
            ++lost;
            problem("neither the last finished save nor the one after it");
        }
        // The load has finished or thrown away whatever the kill left beside the files.
        if (g[1] > 0) {
            EXPECT_EQ(namesIn(dir.path()), kStoreFolder) << "round " << round;
        }
        before = std::max<long long>(g[1], 0);
    }
    std::printf("kills %d, mixed states %d, states lost %d, saves reached %lld\n", kills, mixed,
                lost, before);
    RecordProperty("kills", kills);
    RecordProperty("mixed", mixed);
    EXPECT_EQ(kills, kRounds);
    EXPECT_EQ(mixed, 0) << firstProblem;
    EXPECT_EQ(lost, 0) << firstProblem;
    EXPECT_GT(before, kRounds / 2);  // the kills landed among real saves
}

}  // namespace
