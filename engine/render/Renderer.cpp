// The frame's draw list: vertices and indices grouped into runs that share texture, blend
// mode and clip rectangle, each run one draw call on the device.
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/asset/Texture.h"
#include "engine/render/RenderDevice.h"

namespace eng {

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

void Renderer::beginFrame(const Color4B& clearColor) {
    clear_ = clearColor;
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    scissorStack_.clear();
    drawCalls_ = 0;
    triangles_ = 0;
}

Renderer::Batch& Renderer::batchFor(Texture* texture, BlendMode blend) {
    const bool scissored = !scissorStack_.empty();
    const Rect clip = scissored ? scissorStack_.back() : Rect();
    if (!batches_.empty()) {
        Batch& last = batches_.back();
        if (last.texture == texture && last.blend == blend && last.scissored == scissored &&
            (!scissored || last.scissor == clip))
            return last;
    }
    Batch b;
    b.texture = texture;
    b.blend = blend;
    b.scissored = scissored;
    b.scissor = clip;
    b.firstIndex = static_cast<int>(indices_.size());
    b.firstVertex = static_cast<int>(vertices_.size());
    batches_.push_back(b);
    ++drawCalls_;
    return batches_.back();
}

namespace {
// A node placed at NaN or infinity (a division by zero upstream) must not reach the device:
// SDL turns such coordinates into integers, which is undefined.
bool allFinite(const Vertex* v, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return false;
    return true;
}
}  // namespace

void Renderer::addQuad(Texture* texture, BlendMode blend, const Vertex v[4]) {
    if (!v || !allFinite(v, 4)) return;
    Batch& b = batchFor(texture, blend);
    const int base = b.vertexCount;
    vertices_.insert(vertices_.end(), v, v + 4);
    // bottom-left, bottom-right, top-left / top-left, bottom-right, top-right
    const int quad[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
    indices_.insert(indices_.end(), quad, quad + 6);
    b.vertexCount += 4;
    b.indexCount += 6;
    triangles_ += 2;
}

void Renderer::addTriangles(Texture* texture, BlendMode blend, const Vertex* vertices,
                            int vertexCount, const int* indices, int indexCount) {
    // A malformed call draws nothing rather than reading past either array.
    if (!vertices || vertexCount <= 0 || !allFinite(vertices, vertexCount)) return;
    if (indices) {
        if (indexCount <= 0 || indexCount % 3 != 0) return;
        for (int i = 0; i < indexCount; ++i)
            if (indices[i] < 0 || indices[i] >= vertexCount) return;
    } else if (vertexCount % 3 != 0) {
        return;
    }
    Batch& b = batchFor(texture, blend);
    const int base = b.vertexCount;
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    const int count = indices ? indexCount : vertexCount;
    for (int i = 0; i < count; ++i) indices_.push_back(base + (indices ? indices[i] : i));
    b.vertexCount += vertexCount;
    b.indexCount += count;
    triangles_ += count / 3;
}

void Renderer::pushScissor(const Rect& designRect) {
    Rect r = designRect;
    if (r.size.width < 0) r.size.width = 0;
    if (r.size.height < 0) r.size.height = 0;
    if (!scissorStack_.empty()) {
        const Rect& outer = scissorStack_.back();
        const float x0 = std::max(r.getMinX(), outer.getMinX());
        const float y0 = std::max(r.getMinY(), outer.getMinY());
        const float x1 = std::min(r.getMaxX(), outer.getMaxX());
        const float y1 = std::min(r.getMaxY(), outer.getMaxY());
        // Disjoint clips leave an empty rectangle: nothing inside draws.
        r = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    scissorStack_.push_back(r);
}

void Renderer::popScissor() {
    if (!scissorStack_.empty()) scissorStack_.pop_back();
}

void Renderer::endFrame(RenderDevice& device) {
    device.beginFrame(clear_);
    bool clipping = false;
    Rect clip;
    for (const Batch& b : batches_) {
        if (b.indexCount <= 0) continue;
        if (b.scissored != clipping || (b.scissored && !(b.scissor == clip))) {
            device.setScissor(b.scissored ? &b.scissor : nullptr);
            clipping = b.scissored;
            clip = b.scissor;
        }
        device.drawTriangles(b.texture, b.blend, vertices_.data() + b.firstVertex, b.vertexCount,
                             indices_.data() + b.firstIndex, b.indexCount);
    }
    if (clipping) device.setScissor(nullptr);
    device.endFrame();

    if (!trackChanges_) return;
    lastVertices_ = vertices_;
    lastIndices_ = indices_;
    lastBatches_ = batches_;
    lastGenerations_.clear();
    for (const Batch& b : batches_)
        lastGenerations_.push_back(b.texture ? b.texture->generation() : 0);
    lastClear_ = clear_;
    submitted_ = true;
}

namespace {
bool sameBatch(const Renderer::Batch& a, const Renderer::Batch& b) {
    return a.texture == b.texture && a.blend == b.blend && a.scissored == b.scissored &&
           (!a.scissored || a.scissor == b.scissor) && a.firstIndex == b.firstIndex &&
           a.indexCount == b.indexCount && a.firstVertex == b.firstVertex &&
           a.vertexCount == b.vertexCount;
}
}  // namespace

void Renderer::setTrackChanges(bool on) {
    trackChanges_ = on;
    submitted_ = false;
}

bool Renderer::matchesLastSubmitted() const {
    if (!submitted_ || !(clear_ == lastClear_) || batches_.size() != lastBatches_.size() ||
        vertices_.size() != lastVertices_.size() || indices_ != lastIndices_)
        return false;
    for (std::size_t i = 0; i < batches_.size(); ++i) {
        const Batch& b = batches_[i];
        if (!sameBatch(b, lastBatches_[i])) return false;
        if ((b.texture ? b.texture->generation() : 0) != lastGenerations_[i]) return false;
    }
    static_assert(sizeof(Vertex) == 5 * 4, "vertices are compared as bytes, without padding");
    return vertices_.empty() || std::memcmp(vertices_.data(), lastVertices_.data(),
                                            vertices_.size() * sizeof(Vertex)) == 0;
}

}  // namespace eng
