// The process-wide game state: mode, match flags, what the host reported (country, language,
// version, sign-in) and the current opponent. Written by the host bridge, read by screens.
// Fields the host may store from its own thread are atomics; texts are main-thread only.
#pragma once

#include <atomic>
#include <cstdint>

namespace tc {

class GameManager {
public:
    static GameManager* getInstance();

    // Field sizes, terminating zero included; longer texts are cut at a character boundary.
    static constexpr int kNationalCodeSize = 5;
    static constexpr int kLanguageCodeSize = 5;
    static constexpr int kEnemyNameSize = 128;
    static constexpr int kVersionSize = 10;
    static constexpr int kMatchRounds = 3;

    void setMyNationalCode(const char* code);
    const char* getMyNationalCode() const { return myNationalCode_; }

    // Maps the device language to one of the game's codes and loads that text table.
    void setMyLanguage(const char* deviceLanguage);
    const char* getMyLanguageCode() const { return languageCode_; }
    // "kr", "jp" or "en": the folder of the language-specific button images.
    const char* getImageLanguageFolder() const { return imageFolderFor(languageCode_); }

    void setEnemyNationalCode(const char* code);
    const char* getEnemyNationalCode() const { return enemyNationalCode_; }

    void setGoogleSignIn(bool on) { signedIn_ = on; }
    bool isGoogleSingIn() const { return signedIn_; }

    void setGameMode(int mode) { gameMode_ = mode; }
    int getGameMode() const { return gameMode_; }

    void setNetwork(bool on) { network_ = on; }
    bool isNetwork() const { return network_; }

    void setWin(bool win) { win_ = win; }
    bool isWin() const { return win_; }

    // Clears the whole field first, so a shorter name leaves nothing of a longer one.
    void setEnemyName(const char* name);
    const char* getEnemyName() const { return enemyName_; }

    // Who sent the last invitation (text 18). Kept apart from the opponent's name so an
    // invitation during a match does not rename the player being raced.
    void setInviterName(const char* name);
    const char* getInviterName() const { return inviterName_; }

    void setGameFinish(bool finished) { gameFinish_ = finished; }
    bool isGameFinish() const { return gameFinish_; }

    void setReadyForStart(bool ready) { readyForStart_ = ready; }
    bool isReadyForStart() const { return readyForStart_; }
    // The player has left the current match: sent 22, reached its result, or is back on the
    // main menu. Forgets the host's ready, so a late 7 of this match cannot close the next
    // match's versus screen early.
    void leaveMatch() { readyForStart_ = false; }

    void setVersion(const char* version);
    const char* getVersion() const { return version_; }

    void setNeedTouchRestore(bool on) { touchRestore_ = on; }
    bool isNeedTouchRestore() const { return touchRestore_; }

    // Records come from the host or a peer as any 32-bit value: they are kept within 0 and
    // the largest record the game counts, so the result popup can always add one.
    void setEnemyWinCount(int count);
    int getEnemyWinCount() const { return enemyWinCount_; }
    void setEnemyLoseCount(int count);
    int getEnemyLoseCount() const { return enemyLoseCount_; }

    void increateSocialBtnIndex() { ++socialBtnIndex_; }
    int getSocialBtnindex() const { return socialBtnIndex_; }

    // Copies the 4 bytes at `bytes` (a null pointer changes nothing).
    void setStatus(const unsigned char* bytes);
    void resetStatus() { status_ = 0; }
    // The latest snapshot as 4 bytes; the pointer is to a main-thread copy that the next
    // call refreshes.
    const unsigned char* getStatus();

    // Kept within 0 and the three rounds of a match.
    void setEnemyStep(int rounds);
    int getEnemyStep() const { return enemyStep_; }

    // The mapping used by setMyLanguage, without loading anything.
    static const char* languageCodeFor(const char* deviceLanguage);
    static const char* imageFolderFor(const char* languageCode);

private:
    GameManager();

    char myNationalCode_[kNationalCodeSize];
    char languageCode_[kLanguageCodeSize];
    char enemyNationalCode_[kNationalCodeSize];
    std::atomic<bool> signedIn_{false};
    std::atomic<int> gameMode_{0};
    std::atomic<bool> network_{false};
    std::atomic<bool> win_{true};
    char enemyName_[kEnemyNameSize];
    char inviterName_[kEnemyNameSize];
    std::atomic<bool> gameFinish_{false};
    std::atomic<bool> readyForStart_{false};
    char version_[kVersionSize];
    std::atomic<bool> touchRestore_{false};
    std::atomic<int> enemyWinCount_{0};
    std::atomic<int> enemyLoseCount_{0};
    int socialBtnIndex_ = 0;
    // The 4 snapshot bytes in memory order, stored as one word so the host's thread can
    // replace them in a single store.
    std::atomic<std::uint32_t> status_{0};
    unsigned char statusView_[4] = {0, 0, 0, 0};
    std::atomic<int> enemyStep_{0};
};

}  // namespace tc
