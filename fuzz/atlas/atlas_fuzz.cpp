// libFuzzer target for the sprite-frame atlas: the plist parser, the loader that attaches the
// texture, and the packer's writer. Any bytes must be refused or loaded without a crash; what
// loads must lie inside its texture; an integer atlas must come back unchanged through the
// packer's plist text.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/asset/SpriteFrame.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ref.h"
#include "fuzz/common/FuzzSupport.h"
#include "tools/atlas/AtlasPacker.h"

namespace {

using tcfuzz::check;

constexpr int kTextureWidth = 64;
constexpr int kTextureHeight = 32;

bool isWhole(float v) {
    return std::isfinite(v) && v == std::trunc(v) && v >= -1e6f && v <= 1e6f;
}

bool fitsTexture(const eng::AtlasFrameEntry& f) {
    float w = f.rotated ? f.rect.size.height : f.rect.size.width;
    float h = f.rotated ? f.rect.size.width : f.rect.size.height;
    return f.rect.origin.x >= 0 && f.rect.origin.y >= 0 && f.rect.origin.x + w <= kTextureWidth &&
           f.rect.origin.y + h <= kTextureHeight;
}

bool wholeAtlas(const eng::AtlasDescription& atlas) {
    if (!isWhole(atlas.textureSize.width) || !isWhole(atlas.textureSize.height)) return false;
    for (const auto& f : atlas.frames) {
        for (float v : {f.rect.origin.x, f.rect.origin.y, f.rect.size.width, f.rect.size.height,
                        f.offset.x, f.offset.y, f.sourceColorRect.origin.x,
                        f.sourceColorRect.origin.y, f.sourceColorRect.size.width,
                        f.sourceColorRect.size.height, f.sourceSize.width, f.sourceSize.height})
            if (!isWhole(v)) return false;
    }
    return true;
}

bool sameFrame(const eng::AtlasFrameEntry& a, const eng::AtlasFrameEntry& b) {
    return a.name == b.name && a.rect == b.rect && a.offset == b.offset && a.rotated == b.rotated &&
           a.sourceColorRect == b.sourceColorRect && a.sourceSize == b.sourceSize;
}

// The packer writes whole pixels only, so only an atlas of whole numbers can come back equal.
void checkRoundTrip(const eng::AtlasDescription& first) {
    if (!wholeAtlas(first)) return;
    tc::atlas::Atlas packed;
    // The writer reads only the texture's size; no pixels are needed.
    packed.texture.width = int(first.textureSize.width);
    packed.texture.height = int(first.textureSize.height);
    for (const auto& f : first.frames) {
        tc::atlas::PackedFrame p;
        p.name = f.name;
        p.x = int(f.rect.origin.x);
        p.y = int(f.rect.origin.y);
        p.width = int(f.rect.size.width);
        p.height = int(f.rect.size.height);
        p.rotated = f.rotated;
        p.sourceRect = {int(f.sourceColorRect.origin.x), int(f.sourceColorRect.origin.y),
                        int(f.sourceColorRect.size.width), int(f.sourceColorRect.size.height)};
        p.sourceWidth = int(f.sourceSize.width);
        p.sourceHeight = int(f.sourceSize.height);
        p.offsetX = int(f.offset.x);
        p.offsetY = int(f.offset.y);
        packed.frames.push_back(p);
    }
    std::string text = tc::atlas::atlasPlist(packed, first.textureFileName);
    eng::AtlasDescription second;
    std::string error;
    check(eng::SpriteFrameCache::parseAtlas(text, second, error), "written atlas reads back");
    check(second.format == 2, "written atlas has format 2");
    check(second.textureFileName == first.textureFileName, "texture name round trip");
    check(second.textureSize == first.textureSize, "texture size round trip");
    check(second.frames.size() == first.frames.size(), "frame count round trip");
    for (std::size_t i = 0; i < first.frames.size(); ++i)
        check(sameFrame(first.frames[i], second.frames[i]), "frame round trip");
}

// The loader, over a folder whose only loadable picture is "pack.png" (held by the texture
// cache, not on disk): it must load exactly when the atlas names that picture (or none, so
// the plist's own stem) and every frame lies inside it.
void checkLoader(const eng::AtlasDescription& atlas, const std::uint8_t* data, std::size_t size) {
    static eng::RefPtr<eng::Texture> texture = eng::Texture::createWithRgba(
        kTextureWidth, kTextureHeight,
        std::vector<std::uint8_t>(std::size_t(kTextureWidth) * kTextureHeight * 4, 0x80));
    check(texture.get() != nullptr, "test texture made");
    const tcfuzz::ScratchFolder& scratch = tcfuzz::ScratchFolder::instance();
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    // Cleared for every input: the caches remember every failed name they were asked for.
    textures->removeAll();
    frames->removeAll();
    textures->addTexture(scratch.path() + "pack.png", texture.get());

    std::string plist = scratch.put("pack.plist", {data, size});
    bool loaded = frames->addSpriteFramesWithFile(plist);

    bool namesPack = atlas.textureFileName.empty() || atlas.textureFileName == "pack.png";
    bool allFit = true;
    for (const auto& f : atlas.frames) allFit = allFit && fitsTexture(f);
    check(loaded == (namesPack && allFit), "atlas loads exactly when its frames fit its texture");

    if (loaded) {
        check(frames->size() == atlas.frames.size(), "every frame loaded");
        for (const auto& f : atlas.frames) {
            eng::SpriteFrame* frame = frames->getSpriteFrameByName(f.name);
            check(frame != nullptr, "loaded frame found by name");
            check(frame->getTexture() == texture.get(), "frame on the atlas texture");
            float uv[4][2];
            frame->cornerUVs(uv);
            for (auto& corner : uv)
                check(corner[0] >= 0 && corner[0] <= 1 && corner[1] >= 0 && corner[1] <= 1,
                      "frame corners inside the texture");
        }
    }
    frames->removeAll();
    eng::AutoreleasePool::instance().drain();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string xml(reinterpret_cast<const char*>(data), size);
    eng::AtlasDescription atlas;
    std::string error;
    bool parsed = eng::SpriteFrameCache::parseAtlas(xml, atlas, error);
    if (!parsed) {
        check(!error.empty(), "a refused atlas says why");
        return 0;
    }
    for (const auto& f : atlas.frames)
        check(!f.name.empty() && f.rect.size.width > 0 && f.rect.size.height > 0,
              "accepted frames have a name and an area");
    checkRoundTrip(atlas);
    checkLoader(atlas, data, size);
    return 0;
}
