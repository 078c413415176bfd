#include "engine/scene/SpriteBatch.h"

#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"

namespace eng {

SpriteBatch* SpriteBatch::create(const std::string& imageFile, int capacity) {
    Texture* texture = TextureCache::getInstance()->addImage(imageFile);
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

SpriteBatch* SpriteBatch::createWithTexture(Texture* texture, int capacity) {
    if (!texture) return nullptr;
    auto* batch = new SpriteBatch();
    if (batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    batch->release();
    return nullptr;
}

bool SpriteBatch::initWithTexture(Texture* texture, int capacity) {
    if (!texture || !Node::init()) return false;
    texture_ = texture;
    // Only a hint: the draw list grows as needed, so a bad value must not fail the set-up.
    capacity_ = capacity > 0 ? capacity : 0;
    return true;
}

}  // namespace eng
