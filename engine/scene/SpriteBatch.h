// A parent for many sprites of one texture (grid cells, digits): the children draw one after
// another, so the draw list merges them into a single draw call.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture;

class SpriteBatch : public Node {
public:
    // `capacity` is how many children are expected; more may be added. Null when the image
    // cannot be loaded.
    static SpriteBatch* create(const std::string& imageFile, int capacity = 29);
    static SpriteBatch* createWithTexture(Texture* texture, int capacity = 29);

    bool initWithTexture(Texture* texture, int capacity);
    Texture* getTexture() const { return texture_.get(); }
    int getCapacity() const { return capacity_; }

    // Children are added with Node::addChild. They should show this batch's texture; one
    // that does not still draws, but breaks the single draw call.

protected:
    SpriteBatch() = default;

private:
    RefPtr<Texture> texture_;
    int capacity_ = 0;
};

}  // namespace eng
