// The committed SVG sources are exactly what the art generator draws: a hand edit that the
// generator would undo, or a leftover SVG of a removed picture, fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/art/ArtTestSupport.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> svgsUnder(const fs::path& root) {
    std::set<std::string> out;
    for (const char* part : {"frames", "files"}) {
        if (!fs::is_directory(root / part)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / part))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
    }
    return out;
}

TEST(ArtGenerator, CommittedSourcesMatchWhatItDraws) {
    fs::path art = fs::path(TC_TEST_SOURCE_DIR) / "assets/art";
    fs::path out = arttest::scratch("generator");
    arttest::RunResult r = arttest::runTool(
        "python3 '" + (art / "gen/make_art.py").string() + "' --out '" + out.string() + "'", out);
    ASSERT_EQ(r.status, 0) << r.output;

    std::set<std::string> drawn = svgsUnder(out), committed = svgsUnder(art);
    for (const std::string& f : committed)
        EXPECT_TRUE(drawn.count(f)) << f << " is committed but no longer drawn";
    for (const std::string& f : drawn) {
        if (!committed.count(f)) {
            ADD_FAILURE() << f << " is drawn but not committed";
            continue;
        }
        EXPECT_TRUE(arttest::readAll(out / f) == arttest::readAll(art / f))
            << f << " differs from what the generator draws; run assets/art/gen/make_art.py";
    }
}

}  // namespace
