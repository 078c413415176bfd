// The draw list: runs merged by texture, blend mode and clip; nested clips intersect; the
// frame is handed to the device run by run.
#include <gmock/gmock.h>

#include <limits>
#include <optional>

#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

using ::testing::ElementsAre;

// Stands in for a texture: the draw list only compares its address.
Texture* fakeTexture(int n) {
    return reinterpret_cast<Texture*>(static_cast<std::uintptr_t>(0x1000 * n));
}

void quad(Renderer& r, Texture* t, BlendMode b = BlendMode::Alpha, float x = 0) {
    Vertex v[4];
    v[0].x = x, v[1].x = x + 1, v[2].x = x, v[3].x = x + 1;
    v[2].y = v[3].y = 1;
    r.addQuad(t, b, v);
}

struct Call {
    std::string what;
    Texture* texture = nullptr;
    std::optional<Rect> scissor;
    std::vector<float> xs;  // vertex x of every index, to prove the slices line up
};

class RecordingDevice : public RenderDevice {
public:
    void beginFrame(const Color4B& c) override {
        calls.push_back({"begin", nullptr, std::nullopt, {float(c.r)}});
    }
    void setScissor(const Rect* r) override {
        calls.push_back({"scissor", nullptr, r ? std::optional<Rect>(*r) : std::nullopt, {}});
    }
    void drawTriangles(Texture* t, BlendMode, const Vertex* v, int vc, const int* idx,
                       int ic) override {
        Call c{"draw", t, std::nullopt, {}};
        for (int i = 0; i < ic; ++i) {
            EXPECT_GE(idx[i], 0);
            EXPECT_LT(idx[i], vc);
            c.xs.push_back(v[idx[i]].x);
        }
        calls.push_back(c);
    }
    void endFrame() override { calls.push_back({"end", nullptr, std::nullopt, {}}); }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.what);
        return out;
    }
    std::vector<Call> calls;
};

TEST(CoreRenderer, ConsecutiveQuadsShareADrawCallUntilTextureOrBlendChanges) {
    Renderer r;
    r.beginFrame({9, 0, 0, 255});
    quad(r, fakeTexture(1), BlendMode::Alpha, 0);
    quad(r, fakeTexture(1), BlendMode::Alpha, 10);
    quad(r, fakeTexture(2), BlendMode::Alpha, 20);
    quad(r, fakeTexture(1), BlendMode::Alpha, 30);  // back to the first: a new run
    quad(r, fakeTexture(1), BlendMode::Additive, 40);
    quad(r, nullptr, BlendMode::Alpha, 50);
    quad(r, nullptr, BlendMode::Alpha, 60);
    EXPECT_EQ(r.drawCalls(), 5);
    EXPECT_EQ(r.triangleCount(), 14);
    ASSERT_EQ(r.batches().size(), 5u);
    EXPECT_EQ(r.batches()[0].indexCount, 12);
    EXPECT_EQ(r.batches()[0].vertexCount, 8);

    RecordingDevice dev;
    r.endFrame(dev);
    EXPECT_THAT(dev.kinds(), ElementsAre("begin", "draw", "draw", "draw", "draw", "draw", "end"));
    EXPECT_EQ(dev.calls[0].xs[0], 9);  // clear colour reached the device
    EXPECT_EQ(dev.calls[1].texture, fakeTexture(1));
    EXPECT_THAT(dev.calls[1].xs, ElementsAre(0, 1, 0, 0, 1, 1, 10, 11, 10, 10, 11, 11));
    EXPECT_THAT(dev.calls[5].xs, ElementsAre(50, 51, 50, 50, 51, 51, 60, 61, 60, 60, 61, 61));
}

TEST(CoreRenderer, NestedClipsIntersectAndSplitRuns) {
    Renderer r;
    r.beginFrame({});
    quad(r, fakeTexture(1));
    r.pushScissor({7, 6, 466, 658});
    quad(r, fakeTexture(1));
    quad(r, fakeTexture(1));
    r.pushScissor({0, 600, 100, 400});
    quad(r, fakeTexture(1));
    r.popScissor();
    quad(r, fakeTexture(1));
    r.popScissor();
    r.popScissor();  // one too many: harmless
    quad(r, fakeTexture(1));

    ASSERT_EQ(r.batches().size(), 5u);
    EXPECT_FALSE(r.batches()[0].scissored);
    EXPECT_EQ(r.batches()[1].scissor, Rect(7, 6, 466, 658));
    EXPECT_EQ(r.batches()[1].indexCount, 12);
    EXPECT_EQ(r.batches()[2].scissor, Rect(7, 600, 93, 64));
    EXPECT_EQ(r.batches()[3].scissor, Rect(7, 6, 466, 658));
    EXPECT_FALSE(r.batches()[4].scissored);

    RecordingDevice dev;
    r.endFrame(dev);
    EXPECT_THAT(dev.kinds(), ElementsAre("begin", "draw", "scissor", "draw", "scissor", "draw",
                                         "scissor", "draw", "scissor", "draw", "end"));
    EXPECT_EQ(dev.calls[2].scissor, Rect(7, 6, 466, 658));
    EXPECT_EQ(dev.calls[4].scissor, Rect(7, 600, 93, 64));
    EXPECT_FALSE(dev.calls[8].scissor.has_value());
}

TEST(CoreRenderer, DisjointClipsLeaveNothingVisibleAndFramesEndUnclipped) {
    Renderer r;
    r.beginFrame({});
    r.pushScissor({0, 0, 10, 10});
    r.pushScissor({50, 50, 10, 10});
    quad(r, nullptr);
    ASSERT_EQ(r.batches().size(), 1u);
    EXPECT_EQ(r.batches()[0].scissor.size, Size(0, 0));
    RecordingDevice dev;
    r.endFrame(dev);  // still clipped at the end: the device is reset for the next frame
    EXPECT_THAT(dev.kinds(), ElementsAre("begin", "scissor", "draw", "scissor", "end"));
    r.beginFrame({});
    EXPECT_TRUE(r.batches().empty());
    quad(r, nullptr);
    EXPECT_FALSE(r.batches()[0].scissored);  // a new frame starts with no clip
}

TEST(CoreRenderer, MalformedTrianglesAreDroppedWhole) {
    Renderer r;
    r.beginFrame({});
    Vertex v[3];
    const int outOfRange[3] = {0, 1, 3};
    const int negative[3] = {0, -1, 2};
    const int good[6] = {0, 1, 2, 2, 1, 0};
    r.addTriangles(nullptr, BlendMode::Alpha, v, 3, outOfRange, 3);
    r.addTriangles(nullptr, BlendMode::Alpha, v, 3, negative, 3);
    r.addTriangles(nullptr, BlendMode::Alpha, v, 3, good, 4);  // not whole triangles
    r.addTriangles(nullptr, BlendMode::Alpha, v, 2, nullptr, 0);
    r.addTriangles(nullptr, BlendMode::Alpha, nullptr, 3, nullptr, 0);
    r.addTriangles(nullptr, BlendMode::Alpha, v, -3, nullptr, 0);
    // A node placed at NaN or infinity draws nothing rather than handing SDL bad numbers.
    Vertex bad[4];
    bad[1].x = std::numeric_limits<float>::quiet_NaN();
    r.addTriangles(nullptr, BlendMode::Alpha, bad, 3, nullptr, 0);
    r.addQuad(nullptr, BlendMode::Alpha, bad);
    bad[1].x = 0;
    bad[3].y = std::numeric_limits<float>::infinity();
    r.addQuad(nullptr, BlendMode::Alpha, bad);
    EXPECT_TRUE(r.batches().empty());
    EXPECT_EQ(r.triangleCount(), 0);
    r.addTriangles(nullptr, BlendMode::Alpha, v, 3, good, 6);
    r.addTriangles(nullptr, BlendMode::Alpha, v, 3, nullptr, 0);
    ASSERT_EQ(r.batches().size(), 1u);
    EXPECT_EQ(r.triangleCount(), 3);
    // The second call's indices count from its own first vertex within the run.
    EXPECT_THAT(r.indices(), ElementsAre(0, 1, 2, 2, 1, 0, 3, 4, 5));
}

}  // namespace
}  // namespace eng
