// The frame every small sheet of the menus and the result popup is built from: the dimmer
// over the whole screen, the atlas batch of the sheet, and the localized confirm button.
#pragma once

#include "game/ui/CsLayer.h"
#include "game/ui/popup/Dimmer.h"

namespace eng {
class Node;
class Sprite;
class SpriteBatch;
}  // namespace eng

namespace tc::popup {

// A modal sheet: it listens while on screen (touches swallowed at its place in the scene
// graph, keys at the fixed priority 1, ahead of the screen under it) and takes the back key
// as its close button.
class Sheet : public CsLayer {
public:
    static constexpr int kCloseId = 2;

    void onEnter() override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;

protected:
    Sheet() = default;
};

constexpr int kDimOpacity = kDimmerOpacity;
constexpr int kLanguageCodeBytes = 5;
constexpr int kFrameNameBytes = 50;

// A black untextured sprite of the design size at the centre, opacity 165, stretched by the
// background scale. Added to `parent` at the default z-order; returned for a touch id.
eng::Sprite* addDimmer(eng::Node* parent);
// A batch on the atlas texture, capacity 29, added at `zOrder`. Null when the atlas image
// cannot be loaded.
eng::SpriteBatch* addBatch(eng::Node* parent, int zOrder);
// The folder of the localized button images for the game's language: "kr" for "ko", "jp"
// for "ja", "en" otherwise. The code is read through a bounded copy, so an over-long code
// from the host can only ever fall back to "en".
const char* imageLanguageFolder();
// The confirm button of the game's language at (x, y) in `batch`, z-order `zOrder`; null
// when the frame is missing.
eng::Sprite* addConfirmButton(eng::SpriteBatch* batch, float x, float y, int zOrder);
// An atlas frame at (x, y) in `parent`; null when missing.
eng::Sprite* addFrame(eng::Node* parent, const char* frameName, float x, float y, int zOrder);

}  // namespace tc::popup
