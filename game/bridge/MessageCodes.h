// Every numbered message between the game and its host, named once. The screens, the
// entry points and every host (JNI, desktop, recording) use these names, never bare numbers,
// so a code that changes meaning changes in one place.
#pragma once

namespace tc::msg {

// What the game sends (through Adapter::send).
namespace out {
inline constexpr int kRematch = 3;           // ask the opponent for a rematch
inline constexpr int kAllRoundsCleared = 4;  // this player cleared all three rounds
inline constexpr int kSnapshot = 6;          // the 4-byte board snapshot
inline constexpr int kReady = 7;             // this player is ready to start
inline constexpr int kRoundsCleared = 9;     // numbers form: rounds cleared (1..3), 0
inline constexpr int kSignIn = 10;
inline constexpr int kSignOut = 11;
inline constexpr int kShowAchievements = 13;
inline constexpr int kShowLeaderboards = 14;
inline constexpr int kAcceptInvitation = 19;
inline constexpr int kLeaveMatch = 22;
inline constexpr int kOpenSocialPage = 29;
inline constexpr int kOpenVideoChannel = 30;
inline constexpr int kShare = 31;
inline constexpr int kOpenMoreGames = 32;
inline constexpr int kOpenStorePage = 33;    // what callers pass; the host is given 35
inline constexpr int kStorePageToHost = 35;  // text form: a package name
inline constexpr int kShowBanner = 45;
inline constexpr int kHideBanner = 46;
inline constexpr int kShowDialogAd = 47;
inline constexpr int kHideDialogAd = 48;
inline constexpr int kShowFullScreenAd = 49;
inline constexpr int kAnalyticsEvent = 50;   // event form: category, action, label
inline constexpr int kAnalyticsScreen = 51;  // text form: screen name
inline constexpr int kAskCountry = 52;
inline constexpr int kAskLanguage = 53;
inline constexpr int kAskVersion = 57;
inline constexpr int kFirstAchievement = 59;
inline constexpr int kLastAchievement = 76;
}  // namespace out

// What the host calls in with, by entry point.
namespace in {
// receive(code)
inline constexpr int kMatchWon = 2;  // 5 and 23 mean the same
inline constexpr int kMatchWonToo = 5;
inline constexpr int kMatchWonAlso = 23;
inline constexpr int kMatchLost = 4;
inline constexpr int kReadyForStart = 7;
inline constexpr int kSignedIn = 10;
inline constexpr int kSignedOut = 11;
inline constexpr int kTouchRestore = 58;
// receiveDataII(code, value)
inline constexpr int kEnemyRounds = 9;
inline constexpr int kEnemyWinCount = 26;
inline constexpr int kEnemyLoseCount = 27;
// receiveChar(code, text)
inline constexpr int kInvitation = 18;
inline constexpr int kEnemyName = 24;
inline constexpr int kEnemyCountry = 25;
inline constexpr int kMyCountry = 52;
inline constexpr int kLanguage = 53;
inline constexpr int kCloudText = 56;
inline constexpr int kVersion = 57;
}  // namespace in

}  // namespace tc::msg
