/*
 * Brings shapes to one normal form, so that two shapes are equal exactly when their cell lists
 * are. Turning and mirroring end in that form, which lets the orientation list drop repeats by
 * plain comparison and the canonical form be picked as a minimum. The connection test works on
 * cells as given, while the text picture normalizes first.
 */
#include "tools/stages/lib/Polyomino.h"

#include <algorithm>
#include <climits>

#include "tools/stages/lib/CellSet.h"

namespace tc::stagetools {

Shape normalized(Shape cells) {
    if (cells.empty()) return cells;
    int minX = INT_MAX, minY = INT_MAX;
    for (const Cell& c : cells) {
        minX = std::min(minX, c.x);
        minY = std::min(minY, c.y);
    }
    for (Cell& c : cells) c = {c.x - minX, c.y - minY};
    std::sort(cells.begin(), cells.end());
    return cells;
}

Shape turnedClockwise(const Shape& cells) {
    Shape out;
    out.reserve(cells.size());
    // The new y values are zero or negative for a normalized shape; normalizing moves them back
    // up, so (0, 0), (1, 0) becomes (0, 0), (0, 1).
    for (const Cell& c : cells) out.push_back({c.y, -c.x});
    return normalized(std::move(out));
}

Shape mirrored(const Shape& cells) {
    Shape out;
    out.reserve(cells.size());
    for (const Cell& c : cells) out.push_back({-c.x, c.y});
    return normalized(std::move(out));
}

std::vector<Shape> orientations(const Shape& shape, Turns turns) {
    std::vector<Shape> out;
    auto add = [&](const Shape& s) {
        // Symmetric shapes come round again: a square keeps one orientation, a straight bar two.
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    };
    Shape s = normalized(shape);
    add(s);
    if (turns == Turns::none) return out;
    for (int mirror = 0; mirror < (turns == Turns::quarterAndMirror ? 2 : 1); ++mirror) {
        Shape t = mirror ? mirrored(s) : s;
        for (int q = 0; q < 4; ++q) {
            add(t);
            t = turnedClockwise(t);
        }
    }
    return out;
}

Shape canonical(const Shape& shape, Turns turns) {
    auto all = orientations(shape, turns);
    // The list holds at least the shape itself, so the minimum exists.
    return *std::min_element(all.begin(), all.end());
}

// Flood fill over shared edges: (0, 0) and (1, 1) touch only at a corner and are not connected. No
// cells at all counts as not connected.
bool isConnected(const std::vector<Cell>& cells) {
    if (cells.empty()) return false;
    CellSet left(cells.begin(), cells.end());
    std::vector<Cell> stack{*left.begin()};
    left.erase(left.begin());
    while (!stack.empty()) {
        const Cell c = stack.back();
        stack.pop_back();
        for (const Cell n :
             {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}}) {
            auto it = left.find(n);
            if (it != left.end()) {
                // Taken out when pushed, not when popped, so a cell reached from two sides is not
                // stacked twice.
                left.erase(it);
                stack.push_back(n);
            }
        }
    }
    return left.empty();
}

std::string picture(const Shape& shape) {
    // The binary search below relies on the sorted order this gives.
    const Shape s = normalized(shape);
    int w = 0, h = 0;
    for (const Cell& c : s) {
        w = std::max(w, c.x + 1);
        h = std::max(h, c.y + 1);
    }
    std::string out;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            out += std::binary_search(s.begin(), s.end(), Cell{x, y}) ? '#' : '.';
        if (y) out += '/';
    }
    return out;
}

}  // namespace tc::stagetools
