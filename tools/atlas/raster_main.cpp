// tc_svg_raster: turns one SVG source into the PNG (or lossless WebP) the build ships.
//
//   tc_svg_raster IN.svg OUT.png|OUT.webp
//
// The SVG must declare its size in whole pixels on its root element; the picture is drawn
// at exactly that size by rsvg-convert (cwebp for WebP) and checked before it replaces OUT.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "tools/atlas/PngFile.h"

extern char** environ;

using namespace tc::atlas;

namespace {

void run(const std::vector<std::string>& args, const std::string& about) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) throw ToolError(about + ": cannot run " + args[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw ToolError(about + ": " + args[0] + " failed");
}

// Width and height of the root <svg> element, in pixels.
void declaredSize(const std::string& svgPath, int& width, int& height) {
    std::ifstream in(svgPath, std::ios::binary);
    if (!in) throw ToolError(svgPath + ": cannot open");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::size_t open = s.find("<svg");
    std::size_t close = open == std::string::npos ? open : s.find('>', open);
    if (close == std::string::npos) throw ToolError(svgPath + ": no <svg> element");
    std::string tag = s.substr(open, close - open);
    auto attribute = [&](const char* name) {
        std::smatch m;
        std::regex re(std::string("\\s") + name + "\\s*=\\s*\"([0-9]+)(px)?\"");
        if (!std::regex_search(tag, m, re) || m[1].length() > 5)
            throw ToolError(svgPath + ": the <svg> element needs " + name + " in whole pixels");
        return std::stoi(m[1].str());
    };
    width = attribute("width");
    height = attribute("height");
    if (width <= 0 || height <= 0) throw ToolError(svgPath + ": empty picture size");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tc_svg_raster IN.svg OUT.png|OUT.webp\n");
        return 2;
    }
    std::string svg = argv[1], out = argv[2];
    bool webp = out.size() > 5 && out.compare(out.size() - 5, 5, ".webp") == 0;
    // Named as the atomic writer names its temporaries, so a killed run's leftovers are known.
    const std::string pngTmp = tc::file::temporaryNameFor(out) + ".png";
    const std::string webpTmp = tc::file::temporaryNameFor(out) + ".webp";
    auto replaceOut = [&out](const std::string& from) {
        std::string why;
        if (!tc::file::replace(from, out, &why)) throw ToolError(why);
    };
    try {
        int w = 0, h = 0;
        declaredSize(svg, w, h);
        std::filesystem::path parent = std::filesystem::path(out).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent);
        run({"rsvg-convert", "--format=png", "--width=" + std::to_string(w),
             "--height=" + std::to_string(h), "--output=" + pngTmp, svg},
            svg);
        int gotW = 0, gotH = 0;
        readPngSize(pngTmp, gotW, gotH);
        if (gotW != w || gotH != h)
            throw ToolError(svg + ": drawn at " + std::to_string(gotW) + "x" +
                            std::to_string(gotH) + " instead of " + std::to_string(w) + "x" +
                            std::to_string(h));
        if (webp) {
            run({"cwebp", "-quiet", "-lossless", pngTmp, "-o", webpTmp}, svg);
            std::remove(pngTmp.c_str());
            replaceOut(webpTmp);
        } else {
            replaceOut(pngTmp);
        }
        return 0;
    } catch (const std::exception& e) {
        std::remove(pngTmp.c_str());
        std::remove(webpTmp.c_str());
        std::fprintf(stderr, "tc_svg_raster: %s\n", e.what());
        return 1;
    }
}
