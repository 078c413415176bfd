// A second process for the progress tests. DIR "-" means the engine's own writable folder.
//   save DIR          first start, then stores a known set of progress
//   load DIR          prints what a fresh start reads back
//   loop DIR          saves without end (printing each generation) until it is killed
//   churn DIR         the same through every one of the four files: each save changes every
//                     value in each of them, all derived from the generation it prints
//   early DIR         the host confirms an achievement before the launch loads the progress
//   limited DIR N     saves other progress under a file-size limit of N bytes
//   starved DIR       loads while no file can be opened, then saves other progress
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"

using namespace tc;

namespace {

constexpr std::int64_t kFixedNow = 1700000000;

int save(PlayerInfo& player) {
    player.load();
    player.setClearLevel(0, 37);
    player.setClearLevel(3, 12);
    player.setHintItem(-2);  // 2 -> 0: starts the recharge wait at kFixedNow
    player.setWinCount(3);
    player.setLoseCount(4);
    player.setAttendanceDay(19723);
    player.setSound(false);
    player.setGameTipShownTime(4);
    player.setAFK(true);
    player.callback_Achievement(59);
    player.setFacebookLikePopup(true);
    return player.save() ? 0 : 1;
}

void print(const PlayerInfo& player) {
    std::printf(
        "clear=%d,%d,%d,%d,%d,%d hint=%d time=%lld win=%d lose=%d day=%d sound=%d "
        "tips=%d,%d,%d afk=%d ach1=%d ach2=%d fb=%d review=%d\n",
        player.getClearLevel(0), player.getClearLevel(1), player.getClearLevel(2),
        player.getClearLevel(3), player.getClearLevel(4), player.getClearLevel(5),
        player.getHintItem(), static_cast<long long>(player.getHintItemTime()),
        player.getWinCount(), player.getLoseCount(), player.getAttendanceDay(), player.isSound(),
        player.getGameTipShownTime(3), player.getGameTipShownTime(4), player.getGameTipShownTime(5),
        player.isAFK(), player.isAchievementConfirmed(1), player.isAchievementConfirmed(2),
        player.isFacebookLikePopup(), player.isReviewPopup());
    std::fflush(stdout);
}

int loop(PlayerInfo& player) {
    player.load();
    for (int generation = 1;; ++generation) {
        player.setAttendanceDay(generation);
        player.setSound(generation % 2 == 0);
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}

// The values of one generation, in all four files (the kill test reads them back the same
// way): every id of every map changes from one generation to the next.
void putGeneration(DataSaveManager& store, int g) {
    store.saveLong(211, std::int64_t{g} * 7919 + 1);
    store.saveLong(300, -std::int64_t{g});
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 201, 206, 208, 209, 210}) store.saveInt(id, g + id);
    store.saveFloat(1, static_cast<float>(g));
    store.saveFloat(2, -static_cast<float>(g));
    for (int bit = 0; bit < 16; ++bit) store.saveBool(101 + bit, (g >> bit) & 1);
    store.saveBool(205, g & 1);
}

int churn(DataSaveManager& store) {
    store.load();
    for (int g = store.getInt(201, 201) - 201 + 1;; ++g) {
        putGeneration(store, g);
        if (!store.flush()) return 1;
        std::printf("%d\n", g);
        std::fflush(stdout);
    }
}

int early(PlayerInfo& player) {
    // The host's thread, before the launch has attached the engine's thread: the call waits
    // for the launch, which attaches this thread and then loads.
    host_entry::callbackAchievement(60);
    host_entry::attachEngineThread();
    player.load();
    print(player);
    return 0;
}

// Other progress than `save` stores, so a reader can tell which one the files hold.
bool saveOther(PlayerInfo& player) {
    player.setClearLevel(1, 55);
    player.setHintItem(+5);
    return player.save();
}

int limited(PlayerInfo& player, long bytes) {
    player.load();
    rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    bool saved = saveOther(player);
    std::printf("%s\n", saved ? "saved" : "not saved");
    std::fflush(stdout);
    return saved ? 0 : 1;
}

int starved(PlayerInfo& player) {
    // Every descriptor taken, as in a process that leaks them: nothing can be opened.
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
    bool loaded = player.load();
    for (int fd : held) ::close(fd);
    bool saved = saveOther(player);
    std::printf("loaded=%d saved=%d\n", loaded, saved);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s save|load|loop|churn|early|limited|starved DIR [N]\n",
                     argv[0]);
        return 2;
    }
    std::string mode = argv[1];
    std::string folder = std::strcmp(argv[2], "-") == 0 ? std::string() : argv[2];
    if (mode == "early") {
        // The game's own record, over the given folder as the engine's writable one.
        if (!folder.empty()) eng::FileUtils::getInstance()->setWritablePath(folder);
        PlayerInfo* player = PlayerInfo::getInstance();
        player->setClock([] { return kFixedNow; });
        return early(*player);
    }
    DataSaveManager store(folder);
    PlayerInfo player(&store);
    player.setClock([] { return kFixedNow; });
    if (mode == "save") return save(player);
    if (mode == "load") {
        player.load();
        print(player);
        return 0;
    }
    if (mode == "loop") return loop(player);
    if (mode == "churn") return churn(store);
    if (mode == "limited" && argc == 4) return limited(player, std::atol(argv[3]));
    if (mode == "starved") return starved(player);
    return 2;
}
