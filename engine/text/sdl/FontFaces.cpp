/*
 * Looks for a font file by name in the assets' fonts folder and then in a fixed list of system
 * folders, and returns its path, or an empty string when nothing matches.
 */
#include "engine/text/sdl/FontFaces.h"

#include <sys/stat.h>

#include "engine/asset/FileUtils.h"

namespace eng {

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string findFont(std::initializer_list<const char*> names) {
    // Fonts shipped with the assets win; then the places Debian's Noto packages use.
    std::vector<std::string> folders;
    std::string shipped = FileUtils::getInstance()->fullPathForDirectory("fonts");
    if (!shipped.empty()) folders.push_back(shipped + "/");
    for (const char* f : {"/usr/share/fonts/truetype/noto/", "/usr/share/fonts/opentype/noto/",
                          "/usr/share/fonts/noto/", "/usr/share/fonts/noto-cjk/",
                          "/usr/share/fonts/truetype/noto-cjk/", "/usr/local/share/fonts/",
                          "/usr/share/fonts/truetype/dejavu/"})
        folders.emplace_back(f);
    // An earlier name beats a later one whichever folder it is in: NotoSans-Regular.ttf in a
    // system folder is taken before DejaVuSans.ttf in the shipped folder.
    for (const char* name : names)
        for (const std::string& folder : folders)
            if (fileExists(folder + name)) return folder + name;
    return {};
}

}  // namespace eng
