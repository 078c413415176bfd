#include "tools/atlas/AtlasPacker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace tc::atlas {

TrimRect trimTransparent(const RgbaImage& image) {
    int minX = image.width, minY = image.height, maxX = -1, maxY = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y)[3] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    TrimRect r;
    if (maxX < 0) {
        // Nothing visible: keep a pixel or two at the centre so the frame still exists.
        r.width = std::min(image.width, image.width % 2 ? 1 : 2);
        r.height = std::min(image.height, image.height % 2 ? 1 : 2);
        r.x = (image.width - r.width) / 2;
        r.y = (image.height - r.height) / 2;
        return r;
    }
    r = {minX, minY, maxX - minX + 1, maxY - minY + 1};
    // Grow by one transparent column or row where needed so both centres differ by whole
    // pixels; a sprite drawn at a half-pixel offset would look blurred.
    if ((image.width - r.width) % 2 != 0) {
        if (r.x + r.width < image.width) {
            ++r.width;
        } else {
            --r.x;
            ++r.width;
        }
    }
    if ((image.height - r.height) % 2 != 0) {
        if (r.y + r.height < image.height) {
            ++r.height;
        } else {
            --r.y;
            ++r.height;
        }
    }
    return r;
}

namespace {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

bool contains(const Box& outer, const Box& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Maximal-rectangles bin: keeps every maximal free rectangle and places each box where it
// leaves the shortest leftover side.
class MaxRectsBin {
public:
    MaxRectsBin(int w, int h) { free_.push_back({0, 0, w, h}); }

    // Finds the best spot for a w x h box (or h x w when rotation is allowed and fits better).
    bool find(int w, int h, bool allowRotation, Box& where, bool& rotated) const {
        long bestShort = LONG_MAX, bestLong = LONG_MAX;
        bool found = false;
        for (const Box& f : free_) {
            for (int turn = 0; turn < (allowRotation ? 2 : 1); ++turn) {
                int bw = turn ? h : w, bh = turn ? w : h;
                if (bw > f.w || bh > f.h) continue;
                long leftW = f.w - bw, leftH = f.h - bh;
                long s = std::min(leftW, leftH), l = std::max(leftW, leftH);
                if (s < bestShort || (s == bestShort && l < bestLong)) {
                    bestShort = s;
                    bestLong = l;
                    where = {f.x, f.y, bw, bh};
                    rotated = turn == 1;
                    found = true;
                }
            }
        }
        return found;
    }

    void place(const Box& used) {
        std::vector<Box> next;
        for (const Box& f : free_) {
            bool overlaps = used.x < f.x + f.w && used.x + used.w > f.x && used.y < f.y + f.h &&
                            used.y + used.h > f.y;
            if (!overlaps) {
                next.push_back(f);
                continue;
            }
            if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w)
                next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h)
                next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        // Drop rectangles that lie inside another one.
        free_.clear();
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < next.size() && !inside; ++j) {
                if (i == j) continue;
                // Of two equal rectangles keep the first.
                inside = contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i);
            }
            if (!inside) free_.push_back(next[i]);
        }
    }

private:
    std::vector<Box> free_;
};

struct Item {
    std::size_t source;  // index into the frames
    TrimRect trim;
    int boxW = 0, boxH = 0;  // trimmed size plus padding on every side
    Box placed;
    bool rotated = false;
};

// Tries to place every item in a w x h bin; on failure `leftOver` is the first item that did
// not fit.
bool tryPack(std::vector<Item>& items, int w, int h, bool allowRotation, std::size_t& leftOver) {
    MaxRectsBin bin(w, h);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        if (!bin.find(it.boxW, it.boxH, allowRotation, it.placed, it.rotated)) {
            leftOver = i;
            return false;
        }
        bin.place(it.placed);
    }
    return true;
}

// Gives fully transparent pixels the colour of their visible neighbours (alpha stays 0), so
// filtering at a soft edge blends toward the sprite's own colour instead of black.
void bleedColour(RgbaImage& img) {
    std::vector<std::uint8_t> known(std::size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            known[std::size_t(y) * img.width + x] = img.at(x, y)[3] != 0;
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<std::uint8_t> next = known;
        bool changed = false;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                if (known[std::size_t(y) * img.width + x]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
                        if (!known[std::size_t(ny) * img.width + nx]) continue;
                        const std::uint8_t* p = img.at(nx, ny);
                        r += p[0];
                        g += p[1];
                        b += p[2];
                        ++n;
                    }
                }
                if (n == 0) continue;
                std::uint8_t* p = img.at(x, y);
                p[0] = std::uint8_t(r / n);
                p[1] = std::uint8_t(g / n);
                p[2] = std::uint8_t(b / n);
                next[std::size_t(y) * img.width + x] = 1;
                changed = true;
            }
        }
        known.swap(next);
        if (!changed) break;
    }
}

RgbaImage cut(const RgbaImage& src, const TrimRect& r) {
    RgbaImage out(r.width, r.height);
    for (int y = 0; y < r.height; ++y)
        std::copy_n(src.at(r.x, r.y + y), std::size_t(r.width) * 4, out.at(0, y));
    return out;
}

// Copies the (possibly turned) frame into the texture and repeats its edge pixels into the
// padding around it.
void draw(RgbaImage& texture, const RgbaImage& frame, int px, int py, bool rotated, int pad) {
    int rw = rotated ? frame.height : frame.width;
    int rh = rotated ? frame.width : frame.height;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // A clockwise quarter turn sends the top-left corner to the top-right.
            int tx = rotated ? px + (frame.height - 1 - y) : px + x;
            int ty = rotated ? py + x : py + y;
            std::copy_n(frame.at(x, y), 4, texture.at(tx, ty));
        }
    }
    for (int y = py - pad; y < py + rh + pad; ++y) {
        for (int x = px - pad; x < px + rw + pad; ++x) {
            if (x >= px && x < px + rw && y >= py && y < py + rh) continue;
            int cx = std::clamp(x, px, px + rw - 1), cy = std::clamp(y, py, py + rh - 1);
            std::copy_n(texture.at(cx, cy), 4, texture.at(x, y));
        }
    }
}

std::string sizeText(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

Atlas packAtlas(const std::vector<SourceFrame>& frames, const PackOptions& options) {
    if (frames.empty()) throw ToolError("atlas: no frames to pack");
    std::set<std::string> names;
    std::vector<Item> items;
    const int pad = options.padding;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const SourceFrame& f = frames[i];
        if (!names.insert(f.name).second)
            throw ToolError(f.file + ": frame name " + f.name + " is used twice");
        if (f.image.width <= 0 || f.image.height <= 0)
            throw ToolError(f.file + ": frame " + f.name + " is empty");
        Item it;
        it.source = i;
        it.trim = trimTransparent(f.image);
        it.boxW = it.trim.width + 2 * pad;
        it.boxH = it.trim.height + 2 * pad;
        bool fits = it.boxW <= options.maxSize && it.boxH <= options.maxSize;
        if (!fits)
            throw ToolError(f.file + ": frame " + f.name + " is " +
                            sizeText(it.trim.width, it.trim.height) + " after trimming, larger " +
                            "than the " + sizeText(options.maxSize, options.maxSize) + " atlas");
        items.push_back(it);
    }
    // Big pieces first: they are the hard ones to fit; names settle ties so the layout is the
    // same on every machine.
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        int am = std::max(a.boxW, a.boxH), bm = std::max(b.boxW, b.boxH);
        if (am != bm) return am > bm;
        long aa = long(a.boxW) * a.boxH, ba = long(b.boxW) * b.boxH;
        if (aa != ba) return aa > ba;
        return frames[a.source].name < frames[b.source].name;
    });

    long needed = 0;
    for (const Item& it : items) needed += long(it.boxW) * it.boxH;
    // Widths are powers of two; heights also come in 64-pixel steps, so a texture that needs
    // a little more than half its height does not have to double.
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> heights;
    for (int h = options.minSize; h <= options.maxSize; h *= 2) heights.push_back(h);
    for (int h = 64 * 3; h < options.maxSize; h += 64) heights.push_back(h);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    for (int w = options.minSize; w <= options.maxSize; w *= 2)
        for (int h : heights)
            if (h <= options.maxSize) sizes.push_back({w, h});
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        long aa = long(a.first) * a.second, ba = long(b.first) * b.second;
        if (aa != ba) return aa < ba;
        if (std::abs(a.first - a.second) != std::abs(b.first - b.second))
            return std::abs(a.first - a.second) < std::abs(b.first - b.second);
        return a.first > b.first;
    });
    int binW = 0, binH = 0;
    for (auto [w, h] : sizes) {
        if (long(w) * h < needed) continue;
        std::size_t leftOver = 0;
        if (tryPack(items, w, h, options.allowRotation, leftOver)) {
            binW = w;
            binH = h;
            break;
        }
    }
    if (binW == 0) {
        std::size_t leftOver = 0;
        tryPack(items, options.maxSize, options.maxSize, options.allowRotation, leftOver);
        const SourceFrame& f = frames[items[leftOver].source];
        throw ToolError(f.file + ": atlas overflow: " + std::to_string(items.size()) +
                        " frames do not fit in " + sizeText(options.maxSize, options.maxSize) +
                        "; " + std::to_string(items.size() - leftOver) +
                        " are left over, the first is " + f.name);
    }

    Atlas atlas;
    atlas.texture = RgbaImage(binW, binH);
    for (const Item& it : items) {
        const SourceFrame& f = frames[it.source];
        RgbaImage trimmed = cut(f.image, it.trim);
        bleedColour(trimmed);
        int px = it.placed.x + pad, py = it.placed.y + pad;
        draw(atlas.texture, trimmed, px, py, it.rotated, pad);
        PackedFrame pf;
        pf.name = f.name;
        pf.x = px;
        pf.y = py;
        pf.width = it.trim.width;
        pf.height = it.trim.height;
        pf.rotated = it.rotated;
        pf.sourceRect = it.trim;
        pf.sourceWidth = f.image.width;
        pf.sourceHeight = f.image.height;
        pf.offsetX = (2 * it.trim.x + it.trim.width - f.image.width) / 2;
        pf.offsetY = (f.image.height - 2 * it.trim.y - it.trim.height) / 2;
        atlas.frames.push_back(pf);
    }
    std::sort(atlas.frames.begin(), atlas.frames.end(),
              [](const PackedFrame& a, const PackedFrame& b) { return a.name < b.name; });
    return atlas;
}

namespace {

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}

std::string pairText(int a, int b) {
    // Appended in place: GCC 12 warns of overlap on the operator+ chain of short strings.
    std::string text = "{";
    text += std::to_string(a);
    text += ',';
    text += std::to_string(b);
    text += '}';
    return text;
}

}  // namespace

std::string atlasPlist(const Atlas& atlas, const std::string& textureFileName) {
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (const PackedFrame& f : atlas.frames) {
        o << "    <key>" << xmlEscape(f.name) << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>" << rectText(f.x, f.y, f.width, f.height)
          << "</string>\n"
          << "      <key>offset</key><string>" << pairText(f.offsetX, f.offsetY) << "</string>\n"
          << "      <key>rotated</key>" << (f.rotated ? "<true/>" : "<false/>") << "\n"
          << "      <key>sourceColorRect</key><string>"
          << rectText(f.sourceRect.x, f.sourceRect.y, f.sourceRect.width, f.sourceRect.height)
          << "</string>\n"
          << "      <key>sourceSize</key><string>" << pairText(f.sourceWidth, f.sourceHeight)
          << "</string>\n    </dict>\n";
    }
    o << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
      << "    <key>format</key><integer>2</integer>\n"
      << "    <key>size</key><string>" << pairText(atlas.texture.width, atlas.texture.height)
      << "</string>\n"
      << "    <key>textureFileName</key><string>" << xmlEscape(textureFileName) << "</string>\n"
      << "  </dict>\n</dict>\n</plist>\n";
    return o.str();
}

std::vector<FrameListEntry> readFrameList(const std::string& listPath) {
    std::ifstream in(listPath, std::ios::binary);
    if (!in) throw ToolError(listPath + ": cannot open the frame list");
    std::filesystem::path base = std::filesystem::path(listPath).parent_path();
    std::vector<FrameListEntry> out;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
            throw ToolError(listPath + ":" + std::to_string(number) +
                            ": expected a frame name, a tab and a PNG file");
        FrameListEntry e{line.substr(0, tab), line.substr(tab + 1)};
        std::filesystem::path file(e.file);
        if (file.is_relative()) e.file = (base / file).string();
        out.push_back(e);
    }
    return out;
}

}  // namespace tc::atlas
