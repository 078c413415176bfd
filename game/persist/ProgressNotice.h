// What a screen shows while the player's progress cannot be kept (a store file that cannot
// be read, a read-only folder, a full disk): a line saying so and the folder, so that the
// player can free space or mend the folder before more is lost.
#pragma once

namespace eng {
class Node;
}  // namespace eng

namespace tc {

// The notice's tag: a screen that already shows one is given no second.
inline constexpr int kProgressNoticeTag = 990;

// Adds the notice across `parent` at height `y`, z-order `z`, when the progress is not kept
// and `parent` shows none yet; the text table's `textKey` says what was lost. The notice, or
// null when there is nothing to say.
eng::Node* addProgressNotice(eng::Node* parent, const char* textKey, float y, int z);

}  // namespace tc
