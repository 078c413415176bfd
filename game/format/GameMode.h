// The six single-player modes: the numbers the host, the stored progress and the stage file
// names use, their English names (the program's options and its "cleared <mode> <stage>"
// lines) and what each changes. The one place these facts live; a match always plays classic.
#pragma once

#include <string_view>

namespace tc {

enum GameMode : int { kClassic = 0, kDouble = 1, kShape = 2, kSpin = 3, kTrick = 4, kFusion = 5 };
inline constexpr int kModeCount = 6;

constexpr bool isGameMode(int mode) {
    return mode >= kClassic && mode < kModeCount;
}
// Stages 1 to stageCount(mode): 1000 in classic, 400 in each other mode.
constexpr int stageCount(int mode) {
    return mode == kClassic ? 1000 : 400;
}
inline constexpr int kMostStages = stageCount(kClassic);
constexpr bool modeTurnsPieces(int mode) {
    return mode == kSpin || mode == kFusion;
}
constexpr bool modeHasFakePiece(int mode) {
    return mode == kTrick || mode == kFusion;
}
// "classic" ... "fusion"; "unknown" outside the modes.
constexpr const char* modeName(int mode) {
    constexpr const char* kNames[kModeCount] = {"classic", "double", "shape",
                                                "spin",    "trick",  "fusion"};
    return isGameMode(mode) ? kNames[mode] : "unknown";
}
// The mode of an English name in lower case, or -1.
constexpr int modeNamed(std::string_view name) {
    for (int mode = 0; mode < kModeCount; ++mode)
        if (name == modeName(mode)) return mode;
    return -1;
}

}  // namespace tc
