// The black veil at 165 of 255 that every popup and dialog lays over the screen under it,
// stretched by the background scale so it covers the whole display. Built here only, so every
// popup darkens the screen alike.
#pragma once

namespace eng {
class Node;
class Sprite;
}  // namespace eng

namespace tc {

inline constexpr int kDimmerOpacity = 165;

// Adds the veil to `parent` at `zOrder` with `tag` (-1: none); null when it cannot be made.
eng::Sprite* addDimmer(eng::Node* parent, int zOrder = 0, int tag = -1);

}  // namespace tc
