// The two command-line tools as the build runs them: a clear message naming the file and the
// fault, exit status 1, and the previous outputs left exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/art/ArtTestSupport.h"
#include "tools/atlas/AtlasPacker.h"

using namespace tc::atlas;
namespace fs = std::filesystem;

namespace {

// Runs the packer and the rasteriser through their command lines in a scratch folder and judges
// them by exit status, printed output and the files they leave. Each test lays out its inputs,
// builds a command and hands it to arttest::runTool. Before a run that must fail, the output files
// are filled with known text, so any write by the tool shows up as changed content. Successful
// outputs are read back and compared with the inputs that produced them.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so a tool started next reads the
    // whole text. Binary mode keeps the bytes exactly as given.
    std::ofstream(p, std::ios::binary) << text;
}

// Only the named files, no temporaries left behind.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The paths are quoted so that spaces survive; extra is not, so "--max 16" arrives as two
// arguments.
std::string pack(const fs::path& list, const fs::path& out, const std::string& extra = "") {
    return std::string(TC_ATLAS_PACK) + " '" + list.string() + "' '" + out.string() + "' " + extra;
}

TEST(AtlasPackTool, WritesTextureAndPlistTogether) {
    fs::path dir = arttest::scratch("pack-ok");
    fs::create_directories(dir / "in");
    writePngAtomically((dir / "in/a.png").string(), arttest::patterned(10, 10, 1, 1, 8, 8, 1));
    writePngAtomically((dir / "in/b.png").string(), arttest::patterned(6, 20, 0, 0, 6, 20, 2));
    // Each line is a frame name, a tab and the picture's path. The second name differs from its
    // path, so finding kr/b.png in the plist proves that the first column is used.
    writeFile(dir / "frames.txt", "a.png\tin/a.png\nkr/b.png\tin/b.png\n");
    fs::create_directories(dir / "out");
    arttest::RunResult r = arttest::runTool(pack(dir / "frames.txt", dir / "out"), dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(listing(dir / "out"), (std::vector<std::string>{"pack.plist", "pack.png"}));
    std::string plist = arttest::readAll(dir / "out/pack.plist");
    EXPECT_NE(plist.find("<key>kr/b.png</key>"), std::string::npos);
    RgbaImage tex = readPng((dir / "out/pack.png").string());
    // The size in the plist must be that of the texture really written: a 64 by 32 picture needs
    // "{64,32}", without a space.
    EXPECT_NE(plist.find("{" + std::to_string(tex.width) + "," + std::to_string(tex.height) + "}"),
              std::string::npos);
}

TEST(AtlasPackTool, FailsClearlyAndKeepsTheOldAtlas) {
    fs::path dir = arttest::scratch("pack-bad");
    writePngAtomically((dir / "good.png").string(), arttest::patterned(30, 30, 0, 0, 30, 30, 1));
    writeFile(dir / "garbage.png", "this is not a picture at all");
    // The escape ends before P, which is no hex digit, so the file holds four bytes, half of the
    // PNG signature.
    writeFile(dir / "short.png", "\x89PNG");
    struct Case {
        const char* what;
        std::string list;
        std::string options;
        std::vector<std::string> mention;
    };
    // The overflow case cannot fit in any arrangement: five 30x30 frames need 4500 pixels and a
    // 64x64 atlas has 4096.
    const Case cases[] = {
        {"missing file",
         "good.png\tgood.png\ngone.png\tnowhere/gone.png\n",
         "",
         {"nowhere/gone.png", "cannot open"}},
        {"not a PNG", "g.png\tgarbage.png\n", "", {"garbage.png", "not a PNG"}},
        {"cut-off file", "s.png\tshort.png\n", "", {"short.png", "too short"}},
        {"frame bigger than the atlas",
         "good.png\tgood.png\n",
         "--max 16",
         {"good.png", "larger than the 16x16 atlas"}},
        {"atlas overflow",
         "a.png\tgood.png\nb.png\tgood.png\nc.png\tgood.png\nd.png\tgood.png\ne.png\tgood.png\n",
         "--max 64",
         {"atlas overflow", "good.png"}},
        {"bad list line", "just-a-name.png\n", "", {"frames.txt:1"}},
    };
    for (const Case& c : cases) {
        fs::path out = dir / "out";
        // Starting from an empty folder keeps one case's leftovers out of the next case's listing;
        // writeFile creates the folder again.
        fs::remove_all(out);
        writeFile(out / "pack.png", "old texture");
        writeFile(out / "pack.plist", "old plist");
        writeFile(dir / "frames.txt", c.list);
        arttest::RunResult r = arttest::runTool(pack(dir / "frames.txt", out, c.options), dir);
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.output;
        for (const std::string& m : c.mention)
            EXPECT_NE(r.output.find(m), std::string::npos) << c.what << ": " << r.output;
        EXPECT_EQ(arttest::readAll(out / "pack.png"), "old texture") << c.what;
        EXPECT_EQ(arttest::readAll(out / "pack.plist"), "old plist") << c.what;
        EXPECT_EQ(listing(out), (std::vector<std::string>{"pack.plist", "pack.png"})) << c.what;
    }
}

TEST(SvgRasterTool, DrawsAtTheDeclaredSizeOrSaysWhyNot) {
    fs::path dir = arttest::scratch("raster");
    writeFile(dir / "ok.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"38\" height=\"20\">"
              "<rect x=\"4\" y=\"2\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>");
    std::string tool = std::string(TC_SVG_RASTER) + " ";
    // The folder sub does not exist yet, so the tool has to create it.
    arttest::RunResult r = arttest::runTool(
        tool + "'" + (dir / "ok.svg").string() + "' '" + (dir / "sub/ok.png").string() + "'", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    RgbaImage img = readPng((dir / "sub/ok.png").string());
    EXPECT_EQ(img.width, 38);
    EXPECT_EQ(img.height, 20);
    // The rectangle covers x 4 to 13 and y 2 to 11: (8, 6) lies inside and is opaque red, while
    // (30, 15) lies outside and stays transparent.
    EXPECT_EQ(img.at(8, 6)[0], 255);
    EXPECT_EQ(img.at(8, 6)[3], 255);
    EXPECT_EQ(img.at(30, 15)[3], 0);

    r = arttest::runTool(
        tool + "'" + (dir / "ok.svg").string() + "' '" + (dir / "ok.webp").string() + "'", dir);
    ASSERT_EQ(r.status, 0) << r.output;
    // A WebP file starts with "RIFF" and a four-byte length, so its own mark stands at byte 8.
    EXPECT_EQ(arttest::readAll(dir / "ok.webp").substr(8, 4), "WEBP");

    writeFile(dir / "nosize.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\"></svg>");
    // The size here is valid, so the run gets as far as the renderer and fails on the unclosed
    // tag.
    writeFile(dir / "broken.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect");
    // Written once for all three cases, so damage done by one would also show in those after it.
    writeFile(dir / "keep.png", "previous");
    struct Case {
        const char* svg;
        const char* mention;
    };
    for (Case c : {Case{"nosize.svg", "width in whole pixels"}, Case{"missing.svg", "cannot open"},
                   Case{"broken.svg", "rsvg-convert failed"}}) {
        r = arttest::runTool(
            tool + "'" + (dir / c.svg).string() + "' '" + (dir / "keep.png").string() + "'", dir);
        EXPECT_EQ(r.status, 1) << c.svg;
        EXPECT_NE(r.output.find(c.svg), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.mention), std::string::npos) << r.output;
        EXPECT_EQ(arttest::readAll(dir / "keep.png"), "previous") << c.svg;
    }
}

}  // namespace
