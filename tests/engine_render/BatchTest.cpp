// Sprite batches and run merging: many sprites of one texture are one draw call, other
// textures in between split the run, and the device issues exactly what the list holds.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/asset/Texture.h"
#include "engine/render/Renderer.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"

using eng::Renderer;
using eng::Sprite;
using eng::SpriteBatch;

namespace {

eng::Texture* solid(rt::Rgba c) {
    return eng::Texture::createWithRgba(4, 4, rt::makePixels(4, 4, [c](int, int) { return c; }));
}

class Batches : public rt::CacheReset {
protected:
    void build(Renderer& renderer, eng::Node* root) {
        renderer.beginFrame({0, 0, 0, 255});
        root->visit(renderer, eng::AffineTransform::identity(), 255, eng::Color3B::white());
    }
};

}  // namespace

TEST_F(Batches, ChildrenOfOneTextureDrawInOneCall) {
    eng::Texture* tex = solid({200, 0, 0, 255});
    SpriteBatch* batch = SpriteBatch::createWithTexture(tex, 4);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), 4);
    // More children than the capacity hint: it grows.
    for (int i = 0; i < 204; ++i) {
        Sprite* cell = Sprite::createWithTexture(tex);
        cell->setPosition(float(38 * (i % 12) + 31), float(38 * (i / 12) + 19));
        batch->addChild(cell);
    }
    Renderer renderer;
    build(renderer, batch);
    ASSERT_EQ(renderer.batches().size(), 1u);
    EXPECT_EQ(renderer.batches()[0].texture, tex);
    EXPECT_EQ(renderer.batches()[0].indexCount, 204 * 6);
    EXPECT_EQ(renderer.vertices().size(), 204u * 4);
}

TEST_F(Batches, InterleavedTexturesSplitTheRun) {
    eng::Texture* a = solid({255, 0, 0, 255});
    eng::Texture* b = solid({0, 0, 255, 255});
    eng::Node* root = eng::Node::create();
    // a a b a b b, then an untextured rectangle: five runs.
    for (eng::Texture* t : {a, a, b, a, b, b}) root->addChild(Sprite::createWithTexture(t));
    Sprite* plain = Sprite::create();
    plain->setTextureRect(eng::Rect(0, 0, 10, 10));
    root->addChild(plain);
    Renderer renderer;
    build(renderer, root);
    std::vector<eng::Texture*> runs;
    for (const Renderer::Batch& batch : renderer.batches()) runs.push_back(batch.texture);
    EXPECT_EQ(runs, (std::vector<eng::Texture*>{a, b, a, b, nullptr}));

    // Additive blending breaks a run of the same texture too.
    eng::Node* root2 = eng::Node::create();
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(a);
        if (i == 1) s->setBlendMode(eng::BlendMode::Additive);
        root2->addChild(s);
    }
    build(renderer, root2);
    EXPECT_EQ(renderer.batches().size(), 3u);
}

TEST_F(Batches, DeviceIssuesOneCallPerRun) {
    eng::Texture* a = solid({255, 0, 0, 255});
    eng::Texture* b = solid({0, 0, 255, 255});
    eng::Node* root = eng::Node::create();
    for (int i = 0; i < 30; ++i) root->addChild(Sprite::createWithTexture(i < 20 ? a : b));
    rt::Canvas canvas(48, 80);
    rt::TestView view(48, 80);
    eng::SdlRenderDevice device(canvas.renderer(), &view);
    Renderer renderer;
    build(renderer, root);
    renderer.endFrame(device);
    EXPECT_EQ(device.drawCallsLastFrame(), 2);
    EXPECT_EQ(renderer.drawCalls(), 2);
}
