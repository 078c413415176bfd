/*
 * Holds decoded pixels, lets them be dropped and read back from their file, and tells render
 * devices when a texture changes or goes. Changes are announced passively, by a new generation
 * number for devices to compare, while destruction calls each attached binding. Dropping is
 * allowed only while the pixels are known to match the file at the stored path.
 */
#include "engine/asset/Texture.h"

#include <algorithm>
#include <atomic>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Image.h"

namespace eng {

namespace {
bool sizesMatch(int w, int h, const std::vector<std::uint8_t>& rgba) {
    return w > 0 && h > 0 && rgba.size() == std::size_t(w) * std::size_t(h) * 4;
}
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> counter{0};
    // The first number handed out is 1, so 0 never names a real generation.
    return ++counter;
}
}  // namespace

Texture::Texture() : generation_(nextGeneration()) {}

Texture* Texture::createWithRgba(int width, int height, std::vector<std::uint8_t> rgba) {
    if (!sizesMatch(width, height, rgba)) return nullptr;
    auto* t = new Texture();
    t->width_ = width;
    t->height_ = height;
    t->pixels_ = std::move(rgba);
    t->autorelease();
    return t;
}

Texture* Texture::createWithImageData(const std::uint8_t* data, std::size_t size) {
    Image image;
    if (!image.initWithImageData(data, size)) return nullptr;
    return createWithRgba(image.width, image.height, std::move(image.rgba));
}

Texture::~Texture() {
    // A binding may detach itself while it hears about us, so walk a copy.
    std::vector<TextureBinding*> bindings;
    bindings.swap(bindings_);
    for (TextureBinding* b : bindings) b->textureDestroyed(this);
}

void Texture::setPath(const std::string& path) {
    path_ = path;
    reloadable_ = !path.empty();
}

bool Texture::dropPixels() {
    if (!reloadable_ || pixels_.empty()) return false;
    // Swapping with an empty vector releases the memory; clear() would keep the capacity. The
    // generation stays, since the picture has not changed.
    std::vector<std::uint8_t>().swap(pixels_);
    return true;
}

const std::vector<std::uint8_t>& Texture::pixels() const {
    // When the file cannot be read back, pixels_ stays empty and the next call tries again.
    if (pixels_.empty() && reloadable_) {
        bool ok = false;
        std::vector<std::uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(path_, &ok);
        Image image;
        // The file changed size under us: its pixels are not ours any more.
        if (ok && image.initWithImageData(bytes.data(), bytes.size()) && image.width == width_ &&
            image.height == height_)
            pixels_ = std::move(image.rgba);
    }
    return pixels_;
}

std::uint32_t Texture::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::vector<std::uint8_t>& rgba = pixels();
    if (rgba.size() != std::size_t(width_) * std::size_t(height_) * 4) return 0;
    const std::uint8_t* p = &rgba[(std::size_t(y) * width_ + x) * 4];
    // Red goes in the top byte and alpha in the lowest: 255, 128, 0, 255 gives 0xFF8000FF.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

bool Texture::updatePixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (!sizesMatch(width, height, rgba)) return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    // The file at path_ no longer matches these pixels, so dropping them would bring the old
    // picture back.
    reloadable_ = false;
    generation_ = nextGeneration();
    return true;
}

void Texture::attachBinding(TextureBinding* binding) {
    // Each binding is held once, so the destructor notifies it once.
    if (binding && std::find(bindings_.begin(), bindings_.end(), binding) == bindings_.end())
        bindings_.push_back(binding);
}

void Texture::detachBinding(TextureBinding* binding) {
    bindings_.erase(std::remove(bindings_.begin(), bindings_.end(), binding), bindings_.end());
}

}  // namespace eng
