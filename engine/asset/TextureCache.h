// Images loaded once by name and shared: sprites, batches and the atlas loader ask here, so
// the same file is decoded and uploaded a single time.
#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/base/Ref.h"

namespace eng {

class Texture;

class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of an image file (PNG or WebP) found through FileUtils; the cache keeps
    // it. One texture per file, whatever name reaches it (a short name through the search
    // path, a full path, a path with "./" in it). Null when the file is missing or does not
    // decode; that is reported once per name on stderr.
    Texture* addImage(const std::string& file);
    // Registers a texture made elsewhere under a key (replacing any earlier one).
    void addTexture(const std::string& key, Texture* texture);
    // Null when not loaded; never loads.
    Texture* getTextureForKey(const std::string& file) const;
    void removeTextureForKey(const std::string& file);
    // Drops every cached texture (those still used by nodes live on until released) and
    // forgets which failures were already reported.
    void removeAll();
    std::size_t size() const { return textures_.size(); }

private:
    TextureCache() = default;
    // Keyed by the file's resolved path (or the key addTexture was given); the names that
    // led to a file point at its path.
    std::map<std::string, RefPtr<Texture>> textures_;
    std::map<std::string, std::string> aliases_;
    std::set<std::string> reported_;
};

}  // namespace eng
