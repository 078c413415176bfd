/*
 * Picks the content folder and reports what a folder lacks. The choice goes from the explicit
 * option through the environment and the installed layout to the folder compiled in, and the first
 * that applies wins. Choosing and checking are separate: a folder the user named is returned
 * without a look at the disk, and missingAssets() does the full check on the folder it is given.
 */
#include "InstallLookup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ProgramOptions.h"

#ifndef TC_BUILD_ASSET_DIR
#define TC_BUILD_ASSET_DIR "assets"
#endif

namespace app {

namespace fs = std::filesystem;

namespace {

// A few files of each kind the launch reads at once, and the folders of what it reads later;
// a folder counts when it holds at least one entry.
const char* const kGameFiles[] = {"pack.plist", "pack.png", "txt/en.txt", "white.png"};
const char* const kGameFolders[] = {"board", "level", "sound/ogg", "txt", "flag", "agree"};

// The file must also be readable by this process: one without read permission counts as missing.
bool readableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), R_OK) == 0;
}

bool folderWithEntries(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    // If the folder cannot be opened, ec is set and it counts as empty, without an exception.
    fs::directory_iterator it(path, ec);
    return !ec && it != fs::directory_iterator();
}

}  // namespace

const char* const kWholeFolder = "(the folder itself)";

std::string installedAssetDir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    // Two parents strip the program's name and its folder: /opt/tc/bin/tilecrafter gives
    // /opt/tc/share/tilecrafter. Here pack.plist alone stands for the whole content.
    fs::path share = self.parent_path().parent_path() / "share" / "tilecrafter";
    if (!readableFile(share / "pack.plist")) return {};
    return share.lexically_normal().string();
}

std::string buildAssetDir() {
    return TC_BUILD_ASSET_DIR;
}

std::vector<std::string> missingAssets(const std::string& dir, bool showcase) {
    std::vector<std::string> missing;
    fs::path root(dir);
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(root, ec)) {
        missing.emplace_back(kWholeFolder);
        return missing;
    }
    // The showcase draws in code what its folder lacks.
    if (showcase) return missing;
    for (const char* name : kGameFiles)
        if (!readableFile(root / name)) missing.emplace_back(name);
    for (const char* name : kGameFolders)
        if (!folderWithEntries(root / name)) missing.push_back(std::string(name) + "/");
    return missing;
}

std::string chooseAssetDir(const ProgramOptions& options) {
    if (!options.assetDir.empty()) return options.assetDir;
    // Set but empty counts as unset.
    const char* env = std::getenv("TILECRAFTER_ASSETS");
    if (env && *env) return env;
    std::string installed = installedAssetDir();
    return installed.empty() ? buildAssetDir() : installed;
}

}  // namespace app
