// Named sprite frames from atlases ("pack.plist" beside "pack.png"): loaded once at start-up,
// then looked up by name by every screen that builds sprites from the atlas.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class SpriteFrame;
class Texture;

// One frame entry as read from a plist, before its texture is attached.
struct AtlasFrameEntry {
    std::string name;
    Rect rect;    // texture pixels, origin top-left, size before rotation
    Vec2 offset;  // pixels, +y up
    bool rotated = false;
    Rect sourceColorRect;
    Size sourceSize;
};

struct AtlasDescription {
    std::vector<AtlasFrameEntry> frames;
    std::string textureFileName;
    Size textureSize;
    int format = 0;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Loads every frame of an atlas plist and its texture (named in the plist's metadata,
    // looked up in the plist's folder). On a malformed plist or a missing texture nothing is
    // added, the reason goes to stderr, and the result is false.
    bool addSpriteFramesWithFile(const std::string& plistFile);
    // Parses plist text; false with `error` set when it is not a usable atlas. Frames whose
    // rectangle lies outside `textureSize` (when known) are refused too.
    static bool parseAtlas(const std::string& xml, AtlasDescription& out, std::string& error);

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when unknown; each unknown name is reported once on stderr.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    bool hasSpriteFrame(const std::string& name) const;
    void removeAll();
    std::size_t size() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::set<std::string> reported_;
};

}  // namespace eng
