// The tags of the popups and dialogs a screen opens, named once. Every popup is added to its
// screen at kZOrder with one of these tags, and a screen ignores the back key while it has a
// child tagged in [kFirst, kLast], so the numbers are shared by every screen and popup.
#pragma once

namespace tc::popup_tag {

inline constexpr int kZOrder = 100;

inline constexpr int kFirst = 100;
inline constexpr int kQuitDialog = 101;
inline constexpr int kLeaveStageDialog = 102;
inline constexpr int kSettings = 105;
inline constexpr int kGamesPanel = 106;
inline constexpr int kVersus = 107;
inline constexpr int kResult = 108;
inline constexpr int kInvitation = 111;
inline constexpr int kAttendance = 112;
inline constexpr int kPagePrompt = 115;
inline constexpr int kReviewPrompt = 116;
inline constexpr int kItemGuide = 119;
inline constexpr int kModeTip = 120;
inline constexpr int kLast = 121;

constexpr bool isPopupTag(int tag) {
    return tag >= kFirst && tag <= kLast;
}

}  // namespace tc::popup_tag
