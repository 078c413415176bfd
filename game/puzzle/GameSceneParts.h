// What the files of the puzzle screen share and nothing else needs: the drawing levels of its
// nodes, its opacities, the park place for hidden nodes, and the small conversions between
// the engine's vectors and the rules' cells. Only GameScene's own .cpp files include it.
#pragma once

#include <cstdint>

#include "engine/base/Geometry.h"
#include "game/format/StageFormat.h"
#include "game/rules/Cell.h"

namespace tc::scene_parts {

// Drawing levels on the screen: the grid under the board's edge lines, the hint pictures and
// the shadows under the pieces, a dragged piece over the rest, the ring over every piece.
inline constexpr int kGridZ = 1;
inline constexpr int kBoardLineZ = 4;
inline constexpr int kShadowZ = 8;
inline constexpr int kHintZ = 10;
inline constexpr int kPieceZ = 12;
inline constexpr int kDraggedZ = 14;
inline constexpr int kRingZ = 20;
// Inside a piece: its cells, their pictures, and the outline bars over the pictures, so the
// outline reads on every colour.
inline constexpr int kCellZ = 10;
inline constexpr int kImageZ = 12;
inline constexpr int kBarZ = 13;

inline constexpr std::uint8_t kShadowOpacity = 100;
inline constexpr std::uint8_t kOverlapOpacity = 50;
inline constexpr std::uint8_t kHintOpacity = 165;
inline constexpr float kFade = 0.3f;
inline constexpr const char* kWhite = "white.png";
// Where hidden nodes wait, off every touch.
inline const eng::Vec2 kAway{-400, -400};

inline bool modeTurns(int mode) {
    return stage::modeTurnsPieces(mode);
}

inline rules::Cell truncCell(const eng::Vec2& v) {
    return {static_cast<int>(v.x), static_cast<int>(v.y)};
}

inline eng::Vec2 toVec(rules::Cell c) {
    return {static_cast<float>(c.x), static_cast<float>(c.y)};
}

}  // namespace tc::scene_parts
