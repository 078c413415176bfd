/*
 * Turns a blank 480 x 800 sprite into a translucent black sheet centred at (240, 400) and attaches
 * it to the given parent.
 */
#include "game/ui/popup/Dimmer.h"

#include "engine/scene/Sprite.h"
#include "game/ui/SafeareaManager.h"

namespace tc {

eng::Sprite* addDimmer(eng::Node* parent, int zOrder, int tag) {
    // A null parent is turned away before any sprite is made.
    if (!parent) return nullptr;
    eng::Sprite* dim = eng::Sprite::create();
    if (!dim) return nullptr;
    dim->setTextureRect(eng::Rect(0, 0, 480, 800));
    dim->setPosition(240, 400);
    dim->setColor(eng::Color3B{0, 0, 0});
    dim->setOpacity(kDimmerOpacity);
    const eng::Vec2 scale = SafeareaManager::getInstance()->getBgScale();
    dim->setScale(scale.x, scale.y);
    parent->addChild(dim, zOrder, tag);
    return dim;
}

}  // namespace tc
