// A second process for the progress tests: "save DIR" stores a known set of progress,
// "load DIR" prints what a fresh start reads back, "loop DIR" saves without end (printing
// each generation) until it is killed.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"

using namespace tc;

namespace {

// Each run of the program gets this same instant as its clock, so the times that "save" stores and
// "load" prints do not depend on when the two processes start.
constexpr std::int64_t kFixedNow = 1700000000;

int save(PlayerInfo& player) {
    // Only indexes 0 and 3 are set. load() prints 0 to 5, so the output also shows what the
    // untouched ones read back as.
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

// The exit status is 0 whatever player.load() returns, so a caller has to judge by the printed
// line.
int load(PlayerInfo& player) {
    player.load();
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
    return 0;
}

int loop(PlayerInfo& player) {
    for (int generation = 1;; ++generation) {
        player.setAttendanceDay(generation);
        // Odd generations turn the sound off and even ones turn it on: 7 goes with off, 8 with on.
        // A reader can thus tell whether the day and the sound flag belong to the same generation.
        player.setSound(generation % 2 == 0);
        std::printf("%d\n", generation);
        // Output to a pipe is buffered in blocks. Without the flush the parent would see the
        // numbers late, and a kill would lose those still in the buffer.
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s save|load|loop DIR\n", argv[0]);
        // Wrong usage ends with 2, which keeps it apart from the 1 of a failed save.
        return 2;
    }
    // The player holds a pointer to the store, so the store is declared first and destroyed last.
    DataSaveManager store(argv[2]);
    PlayerInfo player(&store);
    player.setClock([] { return kFixedNow; });
    if (std::strcmp(argv[1], "save") == 0) return save(player);
    if (std::strcmp(argv[1], "load") == 0) return load(player);
    if (std::strcmp(argv[1], "loop") == 0) return loop(player);
    return 2;
}
