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

// Clearing the vectors keeps their capacity, so a list of similar size is rebuilt without new
// allocations. The copies of the last submitted list stay untouched, because the new one is
// compared with them. Emptying the scissor stack stops an unmatched push from clipping the next
// frame.
void Renderer::beginFrame(const Color4B& clearColor) {
    clear_ = clearColor;
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    scissorStack_.clear();
    items_.clear();
    drawCalls_ = 0;
    triangles_ = 0;
}

// Only the newest batch can be extended: joining an older one would move triangles ahead of those
// listed in between and change what covers what. With equal blend and clip, textures A, B, A
// therefore give three batches. The returned reference holds until the next push to batches_.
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
    // Indices count from the batch's first vertex, so a quad joining a batch that already holds 4
    // vertices has base 4 and stores 4, 5, 6, 6, 5, 7.
    const int base = b.vertexCount;
    vertices_.insert(vertices_.end(), v, v + 4);
    // bottom-left, bottom-right, top-left / top-left, bottom-right, top-right
    const int quad[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
    indices_.insert(indices_.end(), quad, quad + 6);
    b.vertexCount += 4;
    b.indexCount += 6;
    triangles_ += 2;
    addItem(texture, blend, base, 4, 6);
}

void Renderer::addTriangles(Texture* texture, BlendMode blend, const Vertex* vertices,
                            int vertexCount, const int* indices, int indexCount) {
    // A malformed call draws nothing rather than reading past either array.
    if (!vertices || vertexCount <= 0 || !allFinite(vertices, vertexCount)) return;
    // These checks come before batchFor, which may add a batch and count a draw call even if
    // nothing were then appended. Without indices the vertices are taken in order, three to a
    // triangle.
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
    addItem(texture, blend, base, vertexCount, count);
}

void Renderer::addItem(Texture* texture, BlendMode blend, int base, int vertexCount,
                       int indexCount) {
    // Only a loop that draws on change compares lists; the others keep no record.
    if (!trackChanges_) return;
    Item item;
    item.texture = texture;
    item.blend = blend;
    item.scissored = !scissorStack_.empty();
    if (item.scissored) item.scissor = scissorStack_.back();
    // The caller has already appended its data, so the item's ranges are the tails of both arrays:
    // with 12 vertices after adding a quad, firstVertex is 8.
    item.firstVertex = static_cast<int>(vertices_.size()) - vertexCount;
    item.vertexCount = vertexCount;
    item.firstIndex = static_cast<int>(indices_.size()) - indexCount;
    item.indexCount = indexCount;
    item.base = base;
    const Vertex* v = vertices_.data() + item.firstVertex;
    float x0 = v[0].x, y0 = v[0].y, x1 = v[0].x, y1 = v[0].y;
    for (int i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
    }
    if (item.scissored) {
        const Rect& c = item.scissor;
        x0 = std::max(x0, c.getMinX()), x1 = std::min(x1, c.getMaxX());
        y0 = std::max(y0, c.getMinY()), y1 = std::min(y1, c.getMaxY());
    }
    // Clipped away altogether: it covers nothing, whatever it holds.
    item.bounds = x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
    items_.push_back(item);
}

void Renderer::pushScissor(const Rect& designRect) {
    Rect r = designRect;
    if (r.size.width < 0) r.size.width = 0;
    if (r.size.height < 0) r.size.height = 0;
    // Each entry is already cut by the ones below it, so readers need only the top, and a pop
    // brings back the outer clip as it was. Inside (0, 0, 100, 100), pushing x 80 with width 40
    // leaves width 20.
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

void Renderer::submitBatches(RenderDevice& device) const {
    // The device is taken to have no scissor set when its frame begins, so setScissor is called
    // only where the clip changes from one batch to the next.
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
}

void Renderer::endFrame(RenderDevice& device, const Rect* onlyArea) {
    const bool part = onlyArea && device.beginFrameIn(clear_, *onlyArea);
    if (!part) device.beginFrame(clear_);
    submitBatches(device);
    // A spoilt part is drawn again as a whole frame before the single endFrame. drawCalls_ counts
    // batches, so the second pass does not raise it.
    if (part && device.partialFrameSpoilt()) {
        device.beginFrame(clear_);
        submitBatches(device);
    }
    device.endFrame();

    if (!trackChanges_) return;
    lastVertices_ = vertices_;
    lastIndices_ = indices_;
    lastBatches_ = batches_;
    // Generations are copied beside the lists so that a later comparison need not read through the
    // old texture pointers: such a texture may be gone by then, and a live one would report its
    // present number, not the one drawn.
    lastGenerations_.clear();
    for (const Batch& b : batches_)
        lastGenerations_.push_back(b.texture ? b.texture->generation() : 0);
    lastItems_ = items_;
    lastItemGenerations_.clear();
    for (const Item& item : items_)
        lastItemGenerations_.push_back(item.texture ? item.texture->generation() : 0);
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

// Either way the kept list stops counting: while tracking is off, endFrame saves nothing, so the
// copies may be older than the picture shown. The first list after a switch is treated as new.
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
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ here, which costs a
    // redraw but does not miss a change. The empty test comes first because an empty vector may
    // hand out a null pointer.
    return vertices_.empty() || std::memcmp(vertices_.data(), lastVertices_.data(),
                                            vertices_.size() * sizeof(Vertex)) == 0;
}

// Compares what two recorded calls draw, not where they sit in their lists, so an item still
// matches after others were added before it. The old texture is compared by address only.
bool Renderer::sameItem(const Item& now, const Item& before, std::uint64_t beforeGeneration) const {
    if (now.texture != before.texture || now.blend != before.blend ||
        now.scissored != before.scissored || (now.scissored && !(now.scissor == before.scissor)) ||
        now.vertexCount != before.vertexCount || now.indexCount != before.indexCount ||
        (now.texture ? now.texture->generation() : 0) != beforeGeneration)
        return false;
    if (std::memcmp(vertices_.data() + now.firstVertex, lastVertices_.data() + before.firstVertex,
                    std::size_t(now.vertexCount) * sizeof(Vertex)) != 0)
        return false;
    // Indices count from the batch's first vertex, which an item earlier in the batch moves.
    const int* a = indices_.data() + now.firstIndex;
    const int* b = lastIndices_.data() + before.firstIndex;
    // Taking off each item's base makes positions comparable: a quad stored at base 0 as 0, 1, 2
    // and at base 4 as 4, 5, 6 gives the same differences.
    for (int i = 0; i < now.indexCount; ++i)
        if (a[i] - now.base != b[i] - before.base) return false;
    return true;
}

bool Renderer::changedArea(Rect& area) const {
    area = Rect();
    if (!trackChanges_ || !submitted_ || !(clear_ == lastClear_)) return false;
    const std::size_t now = items_.size(), before = lastItems_.size();
    std::size_t head = 0;
    // Equal items are stripped from the front, then from the back of what remains. If A, B, C
    // becomes A, B, X, C, head is 2 and tail is 1, which leaves only X.
    while (head < now && head < before &&
           sameItem(items_[head], lastItems_[head], lastItemGenerations_[head]))
        ++head;
    std::size_t tail = 0;
    // The limits subtract head so that no item is matched from both ends: with A before and A, A
    // now, tail stays 0 and the second A counts as added.
    while (tail < now - head && tail < before - head &&
           sameItem(items_[now - 1 - tail], lastItems_[before - 1 - tail],
                    lastItemGenerations_[before - 1 - tail]))
        ++tail;

    // A pixel outside every differing item's bounds is covered by the same items in the same
    // order in both lists, so it comes out the same.
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto include = [&](const Rect& r) {
        // Items clipped away have empty bounds; letting them into the union would stretch the area
        // to a place where nothing is drawn.
        if (!(r.size.width > 0) || !(r.size.height > 0)) return;
        if (!any) {
            x0 = r.getMinX(), y0 = r.getMinY(), x1 = r.getMaxX(), y1 = r.getMaxY();
            any = true;
            return;
        }
        x0 = std::min(x0, r.getMinX()), y0 = std::min(y0, r.getMinY());
        x1 = std::max(x1, r.getMaxX()), y1 = std::max(y1, r.getMaxY());
    };
    if (now == before) {
        // Items replaced one for one (a sprite's frame, place or colour): only the pairs
        // that differ count.
        for (std::size_t i = head; i < now - tail; ++i)
            if (!sameItem(items_[i], lastItems_[i], lastItemGenerations_[i])) {
                // Both places count: the old one has to lose the item, the new one has to show it.
                include(items_[i].bounds);
                include(lastItems_[i].bounds);
            }
    } else {
        // Items came or went (a blink, a node added): everything between the equal ends.
        for (std::size_t i = head; i < now - tail; ++i) include(items_[i].bounds);
        for (std::size_t i = head; i < before - tail; ++i) include(lastItems_[i].bounds);
    }
    if (any) area = Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

}  // namespace eng
