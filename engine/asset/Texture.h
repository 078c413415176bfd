// A decoded image held in memory as straight-alpha RGBA. Sprites, labels and nine-slice
// sprites point at one; a render device uploads its own copy the first time it draws it, so
// textures can be made before any device exists and in logic tests that never draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Texture;

// Implemented by a render device that keeps a device-side copy of textures: it hears when a
// texture goes so it can free the copy, and detaches itself when it goes first.
class TextureBinding {
public:
    virtual void textureDestroyed(Texture* texture) = 0;

protected:
    ~TextureBinding() = default;
};

class Texture : public Ref {
public:
    // Takes `rgba` (width * height * 4 bytes, rows top to bottom). Autoreleased; null when
    // the size is not positive or the buffer does not match it.
    static Texture* createWithRgba(int width, int height, std::vector<std::uint8_t> rgba);
    // Decodes PNG or WebP bytes. Autoreleased; null when they do not decode.
    static Texture* createWithImageData(const std::uint8_t* data, std::size_t size);

    int width() const { return width_; }
    int height() const { return height_; }
    Size getContentSize() const { return Size(float(width_), float(height_)); }
    // A texture whose pixels were dropped reads them back from its file first (empty when
    // that fails).
    const std::vector<std::uint8_t>& pixels() const;
    // The RGBA of one pixel; transparent black outside the image.
    std::uint32_t pixelAt(int x, int y) const;

    // Replaces the pixels (same rules as createWithRgba); devices re-upload on the next draw.
    bool updatePixels(int width, int height, std::vector<std::uint8_t> rgba);
    // Changes with every pixel change so device copies know when they are stale; unique
    // across all textures, so a new texture at a freed one's address never looks the same.
    std::uint64_t generation() const { return generation_; }

    // Linear filtering (the default) or nearest-pixel sampling for pixel-exact art.
    void setSmooth(bool smooth) { smooth_ = smooth; }
    bool isSmooth() const { return smooth_; }

    // The file it was loaded from (empty for generated textures). Setting it says the
    // pixels are that file's, so they may be dropped and read again.
    const std::string& getPath() const { return path_; }
    void setPath(const std::string& path);
    // Frees the memory copy of a texture whose pixels its file gives back (a render device
    // holds its own copy once uploaded); false, keeping them, for any other texture.
    bool dropPixels();
    bool hasPixelsInMemory() const { return !pixels_.empty(); }

    void attachBinding(TextureBinding* binding);
    void detachBinding(TextureBinding* binding);

protected:
    Texture();
    ~Texture() override;

private:
    int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> pixels_;
    bool reloadable_ = false;
    std::uint64_t generation_;
    bool smooth_ = true;
    std::string path_;
    std::vector<TextureBinding*> bindings_;
};

}  // namespace eng
