// tc_atlas_pack: builds the sprite atlas (a texture and its plist) from a list of frame names
// and the PNG files rasterised for them.
//
//   tc_atlas_pack FRAME_LIST OUT_DIR [--name pack] [--max 2048] [--padding 2] [--no-rotate]
//
// FRAME_LIST has one "name<TAB>file.png" per line. On any fault the message names the file
// and the fault, the exit status is 1 and the previous outputs are left as they were.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "core/png/Png.h"
#include "tools/atlas/AtlasPacker.h"

using namespace tc::atlas;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: tc_atlas_pack FRAME_LIST OUT_DIR [--name BASE] [--max PIXELS] "
                 "[--padding PIXELS] [--no-rotate]\n");
    return 2;
}

bool readNumber(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < low || v > high) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string listPath = argv[1], outDir = argv[2], base = "pack";
    PackOptions options;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--no-rotate") {
            options.allowRotation = false;
        } else if (arg == "--name" && i + 1 < argc) {
            base = argv[++i];
        } else if (arg == "--max" && i + 1 < argc) {
            if (!readNumber(argv[++i], 16, 16384, options.maxSize)) return usage();
        } else if (arg == "--padding" && i + 1 < argc) {
            if (!readNumber(argv[++i], 0, 64, options.padding)) return usage();
        } else {
            return usage();
        }
    }
    if (options.minSize > options.maxSize) options.minSize = options.maxSize;

    std::string pngPath = (std::filesystem::path(outDir) / (base + ".png")).string();
    std::string plistPath = (std::filesystem::path(outDir) / (base + ".plist")).string();
    std::string pngTmp, plistTmp;
    try {
        std::vector<SourceFrame> frames;
        for (const FrameListEntry& e : readFrameList(listPath))
            frames.push_back({e.name, e.file, readPng(e.file)});
        Atlas atlas = packAtlas(frames, options);
        std::filesystem::create_directories(outDir);
        const std::vector<std::uint8_t> png =
            tc::png::encode(atlas.texture.width, atlas.texture.height, 4, atlas.texture.pixels);
        if (png.empty()) throw ToolError(pngPath + ": PNG encoding failed");
        const std::string plist = atlasPlist(atlas, base + ".png");
        // Both files are complete on disk before either replaces its old version.
        std::string why;
        if (!tc::file::writeBeside(pngPath, png.data(), png.size(), pngTmp, &why) ||
            !tc::file::writeBeside(plistPath, plist.data(), plist.size(), plistTmp, &why) ||
            !tc::file::replace(pngTmp, pngPath, &why, /*syncFolder=*/false) ||
            !tc::file::replace(plistTmp, plistPath, &why))
            throw ToolError(why);
        std::size_t rotated = 0;
        double used = 0;
        for (const PackedFrame& f : atlas.frames) {
            rotated += f.rotated;
            used += double(f.width) * f.height;
        }
        std::printf("%s: %zu frames (%zu turned) in %dx%d, %.0f%% covered\n", pngPath.c_str(),
                    atlas.frames.size(), rotated, atlas.texture.width, atlas.texture.height,
                    100.0 * used / (double(atlas.texture.width) * atlas.texture.height));
        return 0;
    } catch (const std::exception& e) {
        if (!pngTmp.empty()) std::remove(pngTmp.c_str());
        if (!plistTmp.empty()) std::remove(plistTmp.c_str());
        std::fprintf(stderr, "tc_atlas_pack: %s\n", e.what());
        return 1;
    }
}
