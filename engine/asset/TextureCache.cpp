/*
 * Loads an image on first request and hands the same texture back afterwards. A request tries the
 * name as given, then its resolved path, and only when both miss reads and decodes the file. Each
 * texture sits under one key, and a second map leads other names to that key, so a symlink or
 * relative path costs one extra lookup and no second decode.
 */
#include "engine/asset/TextureCache.h"

#include <cstdio>
#include <filesystem>

#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"

namespace eng {

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = new TextureCache();
    return instance;
}

namespace {
// The one name of a file: absolute, without "." or "..", links followed.
std::string resolvedPath(const std::string& path) {
    // With the error code overload a filesystem error does not throw; the path is then used as it
    // came.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}
}  // namespace

Texture* TextureCache::addImage(const std::string& file) {
    if (Texture* known = getTextureForKey(file)) return known;

    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(file);
    if (!full.empty()) {
        const std::string key = resolvedPath(full);
        auto same = textures_.find(key);
        if (same != textures_.end()) {
            aliases_[file] = key;
            return same->second.get();
        }
    }
    Texture* texture = nullptr;
    const char* why = "not found";
    if (!full.empty()) {
        bool ok = false;
        std::vector<std::uint8_t> bytes = files->getDataFromFile(full, &ok);
        // Set ahead of each step, so the log names the stage that failed.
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
    const std::string key = resolvedPath(full);
    textures_[key] = texture;
    // A name that already is the key is found directly and needs no alias.
    if (key != file) aliases_[file] = key;
    return texture;
}

void TextureCache::addTexture(const std::string& key, Texture* texture) {
    if (!texture) return;
    textures_[key] = texture;
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second.get();
    auto alias = aliases_.find(file);
    if (alias == aliases_.end()) return nullptr;
    it = textures_.find(alias->second);
    return it == textures_.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& file) {
    auto alias = aliases_.find(file);
    const std::string key = alias == aliases_.end() ? file : alias->second;
    textures_.erase(key);
    // Other names may lead here too: if "a.png" and "./a.png" both point at "/d/a.png", both go,
    // so no alias is left with a missing key.
    std::erase_if(aliases_, [&](const auto& entry) { return entry.second == key; });
}

void TextureCache::removeAll() {
    textures_.clear();
    aliases_.clear();
    reported_.clear();
}

}  // namespace eng
