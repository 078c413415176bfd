#include "engine/asset/TextureCache.h"

#include <cstdio>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"

namespace eng {

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = new TextureCache();
    return instance;
}

Texture* TextureCache::addImage(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second.get();

    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(file);
    Texture* texture = nullptr;
    const char* why = "not found";
    if (!full.empty()) {
        bool ok = false;
        std::vector<std::uint8_t> bytes = files->getDataFromFile(full, &ok);
        why = "unreadable";
        if (ok) {
            texture = Texture::createWithImageData(bytes.data(), bytes.size());
            why = "not a readable image";
        }
    }
    if (!texture) {
        // Once per name: a screen that asks every frame must not flood the log.
        if (reported_.insert(file).second)
            std::fprintf(stderr, "texture: cannot load image \"%s\": %s\n", file.c_str(), why);
        return nullptr;
    }
    texture->setPath(full);
    textures_[file] = texture;
    return texture;
}

void TextureCache::addTexture(const std::string& key, Texture* texture) {
    if (!texture) return;
    textures_[key] = texture;
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    auto it = textures_.find(file);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& file) {
    textures_.erase(file);
}

void TextureCache::removeAll() {
    textures_.clear();
    reported_.clear();
}

}  // namespace eng
