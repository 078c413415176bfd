// Every picture the game names exists: the frames in the built atlas (read with the engine's
// own atlas parser) and the image files under the asset folder. Names come from two places:
// the string literals of the game's code, and the committed manifest of every picture the
// game's screens are built from.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/asset/Image.h"
#include "engine/asset/SpriteFrameCache.h"
#include "tests/art/ArtTestSupport.h"
#include "tools/atlas/PngFile.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = TC_TEST_ASSET_DIR;
const fs::path kSource = TC_TEST_SOURCE_DIR;

std::vector<std::string> counted(const char* format, int from, int to) {
    std::vector<std::string> out;
    char buf[64];
    for (int i = from; i <= to; ++i) {
        std::snprintf(buf, sizeof buf, format, i);
        out.push_back(buf);
    }
    return out;
}

std::vector<std::string> folders(const std::string& tail) {
    return {"kr" + tail, "jp" + tail, "en" + tail};
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// How the game fills in the names it builds at run time: each literal that is a format, or a
// piece that code joins to a folder, with every name it can become. A new format in the game
// code must be added here, so its names get checked too.
const std::map<std::string, std::vector<std::string>>& expansions() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"block%02d.png", counted("block%02d.png", 0, 10)},
        {"mode%d.png", counted("mode%d.png", 0, 5)},
        {"tip_%d.png", counted("tip_%d.png", 0, 4)},
        {"time_%d.png", counted("time_%d.png", 0, 9)},
        {"num_%d.png", counted("num_%d.png", 0, 9)},
        {"multi_%d.png", counted("multi_%d.png", 1, 3)},
        {"gametitle%03d.png", counted("gametitle%03d.png", 0, 5)},
        {"everyday%03d.png", counted("everyday%03d.png", 0, 1)},
        {"clear_tip%03d.png", counted("clear_tip%03d.png", 0, 1)},
        // Digit rows: the prefix, the digit and ".png" ("num_" on stage numbers, "time_" on
        // the hint countdown).
        {"%s%d.png", concat(counted("num_%d.png", 0, 9), counted("time_%d.png", 0, 9))},
        {".png", {}},  // the tail of the digit-row names above
        {"%s/yes_btn.png", folders("/yes_btn.png")},
        {"%s/no_btn.png", folders("/no_btn.png")},
        {"%s/ok_btn.png", folders("/ok_btn.png")},
        {"%s/achieve_btn.png", folders("/achieve_btn.png")},
        {"%s/leader_btn.png", folders("/leader_btn.png")},
        {"/ok_btn.png", folders("/ok_btn.png")},
        {"/yes_btn.png", folders("/yes_btn.png")},
        {"/no_btn.png", folders("/no_btn.png")},
        // Country flags: the code as the host reports it (upper case, "KR" from a ko_KR
        // locale); "none" until it does.
        {"flag/%s.png", {"flag/none.png", "flag/KR.png", "flag/US.png", "flag/JP.png"}},
        {"flag_m/%s.png", {"flag_m/none.png", "flag_m/KR.png", "flag_m/US.png", "flag_m/JP.png"}},
        // The cross banner's name is kept on its own and joined to "more/".
        {"callhome.png", {"more/callhome.png"}},
    };
    return table;
}

class BuiltArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string xml = arttest::readAll(kAssets / "pack.plist");
        std::string error;
        parsed_ = eng::SpriteFrameCache::parseAtlas(xml, atlas_, error);
        parseError_ = error;
        for (const eng::AtlasFrameEntry& f : atlas_.frames) frames_[f.name] = f;
    }

    static bool exists(const std::string& name) {
        if (frames_.count(name)) return true;
        std::error_code ec;
        return fs::is_regular_file(kAssets / name, ec);
    }

    static inline eng::AtlasDescription atlas_;
    static inline std::map<std::string, eng::AtlasFrameEntry> frames_;
    static inline bool parsed_ = false;
    static inline std::string parseError_;
};

struct ManifestEntry {
    std::string kind, name;
};

std::vector<ManifestEntry> readManifest() {
    std::ifstream in(kSource / "assets/art/manifest.txt");
    std::vector<ManifestEntry> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ManifestEntry e;
        if (line.empty() || line[0] == '#' || !(ls >> e.kind >> e.name)) continue;
        out.push_back(e);
    }
    return out;
}

TEST_F(BuiltArt, AtlasIsReadableByTheEngineAndWithinLimits) {
    ASSERT_TRUE(parsed_) << parseError_;
    EXPECT_EQ(atlas_.format, 2);
    EXPECT_EQ(atlas_.textureFileName, "pack.png");
    int w = 0, h = 0;
    tc::atlas::readPngSize((kAssets / "pack.png").string(), w, h);
    EXPECT_EQ(float(w), atlas_.textureSize.width);
    EXPECT_EQ(float(h), atlas_.textureSize.height);
    EXPECT_LE(w, 2048);
    EXPECT_LE(h, 2048);
}

TEST_F(BuiltArt, EveryManifestNameIsBuiltAndNothingElseIsInTheAtlas) {
    ASSERT_TRUE(parsed_) << parseError_;
    std::vector<ManifestEntry> manifest = readManifest();
    ASSERT_GT(manifest.size(), 200u);
    std::set<std::string> manifestFrames;
    std::set<std::string> flagCodes, bigFlagCodes;
    for (const ManifestEntry& e : manifest) {
        if (e.kind == "frame") {
            manifestFrames.insert(e.name);
            EXPECT_TRUE(frames_.count(e.name)) << "atlas frame missing: " << e.name;
        } else {
            ASSERT_EQ(e.kind, "file") << e.name;
            EXPECT_TRUE(fs::is_regular_file(kAssets / e.name)) << "image file missing: " << e.name;
            if (e.name.rfind("flag/", 0) == 0) flagCodes.insert(e.name.substr(5));
            if (e.name.rfind("flag_m/", 0) == 0) bigFlagCodes.insert(e.name.substr(7));
        }
    }
    for (const auto& [name, frame] : frames_)
        EXPECT_TRUE(manifestFrames.count(name)) << "atlas frame not in the manifest: " << name;
    // Both flag sizes for the same countries, "none" among them.
    EXPECT_EQ(flagCodes, bigFlagCodes);
    EXPECT_TRUE(flagCodes.count("none.png"));
    EXPECT_GE(flagCodes.size(), 41u);
    // The screens fill the name with the host's code unchanged and asset lookups are
    // case-sensitive: a lower-case "kr.png" would never be found.
    for (const std::string& f : flagCodes) {
        const bool hostCode = f.size() == 6 && std::isupper(static_cast<unsigned char>(f[0])) &&
                              std::isupper(static_cast<unsigned char>(f[1])) &&
                              f.compare(2, 4, ".png") == 0;
        EXPECT_TRUE(hostCode || f == "none.png") << "flag file not named as hosts report: " << f;
    }
}

TEST_F(BuiltArt, EveryImageFileDecodesWithTheGamesOwnLoader) {
    int files = 0;
    for (const ManifestEntry& e : readManifest()) {
        if (e.kind != "file") continue;
        ++files;
        eng::Image image;
        ASSERT_TRUE(image.initWithImageFile((kAssets / e.name).string())) << e.name;
        EXPECT_GT(image.width, 0) << e.name;
        EXPECT_EQ(image.rgba.size(), std::size_t(image.width) * image.height * 4) << e.name;
    }
    EXPECT_GT(files, 100);
}

TEST_F(BuiltArt, PicturesHaveTheSizesTheScreensAreLaidOutFor) {
    ASSERT_TRUE(parsed_) << parseError_;
    struct Want {
        std::string name;
        int w, h;
    };
    std::vector<Want> wants = {
        {"grid.png", 38, 38},         {"bg_ingame.png", 480, 800},
        {"bg1.png", 480, 800},        {"multi_block.png", 10, 10},
        {"white.png", 1, 1},          {"etc/CI_vantoro480x800.png", 480, 800},
        {"agree/Board.png", 480, 800}};
    for (const std::string& b : counted("block%02d.png", 0, 10)) wants.push_back({b, 38, 38});
    for (const Want& want : wants) {
        int w = 0, h = 0;
        if (frames_.count(want.name)) {
            w = int(frames_[want.name].sourceSize.width);
            h = int(frames_[want.name].sourceSize.height);
        } else {
            tc::atlas::readPngSize((kAssets / want.name).string(), w, h);
        }
        EXPECT_EQ(w, want.w) << want.name;
        EXPECT_EQ(h, want.h) << want.name;
    }
    // All flags of one folder share one size, so the screens place them alike.
    for (const char* folder : {"flag", "flag_m"}) {
        std::set<std::pair<int, int>> sizes;
        for (const auto& e : fs::directory_iterator(kAssets / folder)) {
            int w = 0, h = 0;
            tc::atlas::readPngSize(e.path().string(), w, h);
            sizes.insert({w, h});
        }
        EXPECT_EQ(sizes.size(), 1u) << folder;
    }
}

// The string literals of a C++ source, with adjacent literals joined as the compiler does.
std::vector<std::string> stringLiterals(const std::string& src) {
    std::vector<std::string> out;
    std::size_t i = 0, n = src.size();
    bool joinNext = false;
    while (i < n) {
        char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            std::size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '\'') {
            for (++i; i < n && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
            ++i;
            joinNext = false;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            std::size_t open = src.find('(', i);
            std::string delim = ")" + src.substr(i + 2, open - i - 2) + "\"";
            std::size_t end = src.find(delim, open);
            std::string body = src.substr(open + 1, end - open - 1);
            if (joinNext)
                out.back() += body;
            else
                out.push_back(body);
            i = end == std::string::npos ? n : end + delim.size();
            joinNext = true;
        } else if (c == '"') {
            std::string s;
            for (++i; i < n && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < n) {
                    ++i;
                    s += src[i] == 'n' ? '\n' : src[i];
                } else {
                    s += src[i];
                }
            }
            ++i;
            if (joinNext)
                out.back() += s;
            else
                out.push_back(s);
            joinNext = true;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) joinNext = false;
            ++i;
        }
    }
    return out;
}

bool isPictureName(const std::string& s) {
    auto ends = [&](const char* tail) {
        std::size_t t = std::strlen(tail);
        return s.size() >= t && s.compare(s.size() - t, t, tail) == 0;
    };
    return ends(".png") || ends(".webp");
}

TEST(GameCodeLiterals, ReaderFindsLiteralsAsTheCompilerSeesThem) {
    std::string src =
        "// \"commented.png\"\n"
        "/* \"blocked.png\" */ auto a = \"block%02d.png\";\n"
        "char q = '\"'; auto b = \"kr/\" \"yes_btn.png\";\n"
        "auto c = R\"x(raw \"quoted\".png)x\"; auto d = \"esc\\\"aped.png\";\n";
    std::vector<std::string> got = stringLiterals(src);
    EXPECT_EQ(got, (std::vector<std::string>{"block%02d.png", "kr/yes_btn.png",
                                             "raw \"quoted\".png", "esc\"aped.png"}));
}

TEST_F(BuiltArt, EveryPictureNamedInTheGameCodeExists) {
    ASSERT_TRUE(parsed_) << parseError_;
    std::size_t checked = 0;
    std::vector<std::string> problems;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "game")) {
        std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::string where = fs::relative(e.path(), kSource).string();
        for (const std::string& lit : stringLiterals(arttest::readAll(e.path()))) {
            if (!isPictureName(lit)) continue;
            auto ex = expansions().find(lit);
            if (ex != expansions().end()) {
                for (const std::string& name : ex->second) {
                    ++checked;
                    if (!exists(name))
                        problems.push_back(where + ": \"" + lit + "\" gives " + name +
                                           ", which is not built");
                }
            } else if (lit.find('%') != std::string::npos) {
                problems.push_back(where + ": the format \"" + lit +
                                   "\" is not in this test's expansion table");
            } else {
                ++checked;
                if (!exists(lit)) problems.push_back(where + ": \"" + lit + "\" is not built");
            }
        }
    }
    for (const std::string& p : problems) ADD_FAILURE() << p;
    // The table's own names must exist too, whether or not the code uses them yet.
    for (const auto& [lit, names] : expansions())
        for (const std::string& name : names) EXPECT_TRUE(exists(name)) << lit << " -> " << name;
    std::printf("checked %zu picture names from the game code\n", checked);
}

}  // namespace
