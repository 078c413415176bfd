/*
 * Supplies the shared building steps of small sheets: a base layer that registers for input on
 * entering, and free functions that create a node, attach it and return it. The confirm button is
 * an ordinary frame whose name starts with the language folder, so it takes the same path through
 * addFrame.
 */
#include "game/ui/popup/PopupFrame.h"

#include <cstdio>

#include "engine/input/KeyCode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/state/GameManager.h"
#include "game/ui/Captions.h"

namespace tc::popup {

void Sheet::onEnter() {
    CsLayer::onEnter();
    addInputListeners(1);
}

void Sheet::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::Back) callback_btn(kCloseId);
}

eng::Sprite* addDimmer(eng::Node* parent) {
    return tc::addDimmer(parent);
}

eng::SpriteBatch* addBatch(eng::Node* parent, int zOrder) {
    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    if (batch) parent->addChild(batch, zOrder);
    return batch;
}

const char* imageLanguageFolder() {
    // Holds four characters and the terminating zero, so "zh_CN" is cut to "zh_C" before the
    // lookup; a null code becomes empty text.
    char code[kLanguageCodeBytes] = {};
    const char* from = GameManager::getInstance()->getMyLanguageCode();
    std::snprintf(code, sizeof code, "%s", from ? from : "");
    return GameManager::imageFolderFor(code);
}

eng::Sprite* addConfirmButton(eng::SpriteBatch* batch, float x, float y, int zOrder) {
    char name[kFrameNameBytes];
    std::snprintf(name, sizeof name, "%s/ok_btn.png", imageLanguageFolder());
    return addFrame(batch, name, x, y, zOrder);
}

eng::Sprite* addFrame(eng::Node* parent, const char* frameName, float x, float y, int zOrder) {
    // A null batch from addBatch can be passed straight on and ends here as null.
    if (!parent) return nullptr;
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frameName);
    if (!sprite) return nullptr;
    sprite->setPosition(x, y);
    parent->addChild(sprite, zOrder);
    captions::dress(sprite, frameName);
    return sprite;
}

}  // namespace tc::popup
