// Packs many small pictures into one atlas texture and describes where each landed, in the
// property-list form the engine's sprite-frame cache reads. Used by the tc_atlas_pack tool
// (which builds "pack.png"/"pack.plist" from the rasterised art) and by the art tests.
#pragma once

#include <string>
#include <vector>

#include "tools/atlas/PngFile.h"

namespace tc::atlas {

struct PackOptions {
    int maxSize = 2048;  // the texture never exceeds maxSize x maxSize
    int minSize = 16;    // smallest side tried; widths are powers of two
    int padding = 2;     // pixels around every frame, filled by repeating its edge
    bool allowRotation = true;
};

// The opaque part of a picture. Its size keeps the parity of the full picture, so the offset
// between the two centres is a whole number of pixels.
struct TrimRect {
    int x = 0, y = 0, width = 0, height = 0;
};
TrimRect trimTransparent(const RgbaImage& image);

struct SourceFrame {
    std::string name;  // the key the game asks for, e.g. "kr/yes_btn.png"
    std::string file;  // where it came from, for error messages
    RgbaImage image;
};

struct PackedFrame {
    std::string name;
    int x = 0, y = 0;           // top-left in the texture
    int width = 0, height = 0;  // trimmed size before rotation
    bool rotated = false;       // stored turned 90 degrees clockwise (height x width in texture)
    TrimRect sourceRect;        // trimmed rectangle inside the source, origin top-left
    int sourceWidth = 0, sourceHeight = 0;
    int offsetX = 0, offsetY = 0;  // trimmed centre minus source centre, +y up
};

struct Atlas {
    RgbaImage texture;
    std::vector<PackedFrame> frames;  // sorted by name
};

// Trims, places and draws every frame. Throws ToolError naming the frame's file when a frame
// is larger than the biggest atlas allowed, when two frames share a name, or when the frames
// do not all fit (the message names the first one left over).
Atlas packAtlas(const std::vector<SourceFrame>& frames, const PackOptions& options);

// The plist text for an atlas whose texture is saved as textureFileName.
std::string atlasPlist(const Atlas& atlas, const std::string& textureFileName);

struct FrameListEntry {
    std::string name;
    std::string file;
};

// Reads "name<TAB>png file" lines (blank lines and lines starting with '#' are skipped).
// Relative files are taken from the list's own folder. Throws ToolError naming the line.
std::vector<FrameListEntry> readFrameList(const std::string& listPath);

}  // namespace tc::atlas
