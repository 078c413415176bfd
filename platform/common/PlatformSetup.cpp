#include "platform/common/PlatformSetup.h"

#include <stdlib.h>

#include <cstdlib>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/asset/UserDefault.h"
#include "engine/audio/AudioEngine.h"
#include "engine/net/HttpClient.h"

#ifndef TC_DEFAULT_ASSET_DIR
#define TC_DEFAULT_ASSET_DIR "assets"
#endif

namespace plat {

using eng::AudioEngine;
using eng::FileUtils;
using eng::HttpClient;
using eng::SpriteFrameCache;
using eng::TextureCache;
using eng::UserDefault;

std::string defaultAssetDir() {
    const char* env = std::getenv("TILECRAFTER_ASSETS");
    if (env && env[0]) return env;
    return TC_DEFAULT_ASSET_DIR;
}

void installFolders(const std::vector<std::string>& assetDirs, const std::string& writableDir) {
    std::vector<std::string> paths;
    for (const std::string& dir : assetDirs) {
        if (!dir.empty()) paths.push_back(dir);
    }
    // Settings still held belong to the old folder: they are written there before the switch,
    // and the new folder's file is read on first use.
    UserDefault::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths(paths);
    if (!writableDir.empty()) files->setWritablePath(writableDir);
    files->getWritablePath();  // creates the folder now rather than at the first save
}

std::string makeTemporaryFolder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0]) ? tmp : "/tmp";
    if (base.back() != '/') base.push_back('/');
    std::string pattern = base + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};
    return std::string(buffer.data()) + "/";
}

void endEngineServices() {
    UserDefault::destroyInstance();  // writes what changed since the last flush
    HttpClient::destroyInstance();
    AudioEngine::end();
    SpriteFrameCache::getInstance()->removeAll();
    TextureCache::getInstance()->removeAll();
}

}  // namespace plat
