// The frame's draw list. Nodes append textured (or plain) triangles in world design units
// while the scene is visited; consecutive triangles that share texture, blend mode and
// scissor merge into one draw call when the frame is submitted to the render device.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

class Texture;
class RenderDevice;

struct Vertex {
    float x = 0, y = 0;  // world design units, y up
    Color4B color;       // premultiplied by nothing: straight alpha
    float u = 0, v = 0;  // texture coordinates, 0..1, v down from the image's top
};

enum class BlendMode : std::uint8_t { Alpha, Additive };

// Fills a quad for Renderer::addQuad: the four corners (bottom-left, bottom-right, top-left,
// top-right, in the node's space) through `transform`, one colour, and their texture
// coordinates.
inline void fillQuad(Vertex out[4], const AffineTransform& transform, const Vec2 corners[4],
                     const float uv[4][2], const Color4B& color) {
    for (int i = 0; i < 4; ++i) {
        Vec2 p = transform.apply(corners[i]);
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].color = color;
        out[i].u = uv[i][0];
        out[i].v = uv[i][1];
    }
}

class Renderer {
public:
    Renderer();
    ~Renderer();

    // Starts a new draw list; the previous frame's statistics stay readable until then.
    void beginFrame(const Color4B& clearColor);
    // Appends two triangles: v[0] bottom-left, v[1] bottom-right, v[2] top-left, v[3] top-right.
    // A null texture draws untextured (vertex colour only).
    void addQuad(Texture* texture, BlendMode blend, const Vertex v[4]);
    void addTriangles(Texture* texture, BlendMode blend, const Vertex* vertices, int vertexCount,
                      const int* indices, int indexCount);
    // Clips what follows to a rectangle in design units (intersected with any enclosing one).
    void pushScissor(const Rect& designRect);
    void popScissor();
    // Sends the list to the device: one draw call per run of equal texture/blend/scissor.
    // With `onlyArea`, a device that keeps the last picture redraws only that part of it
    // (the whole list, clipped there); one that cannot draws the whole frame.
    void endFrame(RenderDevice& device, const Rect* onlyArea = nullptr);

    // With change tracking on, endFrame keeps a copy of what it sent, and
    // matchesLastSubmitted tells whether the list built since beginFrame would draw exactly
    // that again: the same clear colour, triangles, blend modes, clips and textures with
    // unchanged pixels. A loop that draws only on change skips the device then. Off, the
    // list only compares texture addresses and never reads a texture.
    void setTrackChanges(bool on);
    bool matchesLastSubmitted() const;
    // The next list counts as changed whatever it holds (a new device, a lost surface).
    void forgetLastSubmitted() { submitted_ = false; }
    // With change tracking on: the part of the picture, in design units, where the list
    // built since beginFrame draws differently from the last one sent (what either list
    // draws there, clipped to its scissor). False when that cannot be told (nothing sent
    // yet, another clear colour): the whole picture is new. True with an empty rectangle:
    // nothing visible changed.
    bool changedArea(Rect& area) const;

    // Statistics of the last submitted frame (or of the list being built).
    int drawCalls() const { return drawCalls_; }
    int triangleCount() const { return triangles_; }

    // The list as built, for tests and benchmarks that do not submit.
    struct Batch {
        Texture* texture = nullptr;
        BlendMode blend = BlendMode::Alpha;
        bool scissored = false;
        Rect scissor;  // design units
        int firstIndex = 0;
        int indexCount = 0;
        // The batch's vertices; its indices count from firstVertex, so a device can be handed
        // vertices() + firstVertex and indices() + firstIndex as they stand.
        int firstVertex = 0;
        int vertexCount = 0;
    };
    const std::vector<Batch>& batches() const { return batches_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    const Color4B& clearColor() const { return clear_; }

private:
    // One addQuad or addTriangles call: the unit the change tracking compares, so a sprite
    // that changes its frame, moves or disappears damages only where it was and is.
    struct Item {
        Texture* texture = nullptr;
        BlendMode blend = BlendMode::Alpha;
        bool scissored = false;
        Rect scissor;
        int firstVertex = 0, vertexCount = 0;
        int firstIndex = 0, indexCount = 0;
        int base = 0;  // the batch-relative number of its first vertex, which its indices add
        Rect bounds;   // what it can cover, in design units, within its scissor
    };
    Batch& batchFor(Texture* texture, BlendMode blend);
    void submitBatches(RenderDevice& device) const;
    void addItem(Texture* texture, BlendMode blend, int base, int vertexCount, int indexCount);
    bool sameItem(const Item& now, const Item& before, std::uint64_t beforeGeneration) const;

    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<Batch> batches_;
    std::vector<Rect> scissorStack_;
    std::vector<Item> items_;
    Color4B clear_{0, 0, 0, 255};
    // A copy of the last submitted list, with each batch's texture generation.
    bool trackChanges_ = false;
    bool submitted_ = false;
    std::vector<Vertex> lastVertices_;
    std::vector<int> lastIndices_;
    std::vector<Batch> lastBatches_;
    std::vector<std::uint64_t> lastGenerations_;
    std::vector<Item> lastItems_;
    std::vector<std::uint64_t> lastItemGenerations_;
    Color4B lastClear_{0, 0, 0, 255};
    int drawCalls_ = 0;
    int triangles_ = 0;
};

}  // namespace eng
