// The eleven piece colours must stay apart for players who cannot tell the colours apart: with
// the colour taken away, the mark in the middle of every tile must still differ from every
// other tile's mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/atlas/PngFile.h"

namespace fs = std::filesystem;

namespace {

// The tiles exactly as they go into the atlas (the packer's own tests show it copies them
// faithfully).
const fs::path kFrames = fs::path(TC_TEST_BINARY_DIR) / "art-work" / "frames";

// The mark as a shape: the pixels of the tile's middle whose brightness (composed over black)
// stands out from their neighbourhood, lighter or darker. The face's gloss and shading change
// slowly and stay below half the mark's contrast; colour plays no part.
std::vector<bool> markShape(const tc::atlas::RgbaImage& tile) {
    auto light = [&](int x, int y) {
        const std::uint8_t* p = tile.at(x, y);
        return p[3] / 255.0 * (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]);
    };
    constexpr int kReach = 4;  // a 9 x 9 neighbourhood
    const int x0 = tile.width / 5, x1 = tile.width - tile.width / 5;
    const int y0 = tile.height / 5, y1 = tile.height - tile.height / 5;
    std::vector<double> contrast;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::vector<double> around;
            for (int v = y - kReach; v <= y + kReach; ++v)
                for (int u = x - kReach; u <= x + kReach; ++u) around.push_back(light(u, v));
            std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
            contrast.push_back(std::fabs(light(x, y) - around[around.size() / 2]));
        }
    }
    const double strongest = *std::max_element(contrast.begin(), contrast.end());
    std::vector<bool> mark;
    for (double c : contrast) mark.push_back(strongest > 24 && c > strongest / 2);
    return mark;
}

// Share of the two marks' pixels that only one of them covers: 0 for the same shape.
double difference(const std::vector<bool>& a, const std::vector<bool>& b) {
    int either = 0, one = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        either += (a[i] || b[i]) ? 1 : 0;
        one += (a[i] != b[i]) ? 1 : 0;
    }
    return either ? double(one) / either : 0;
}

int area(const std::vector<bool>& mark) {
    int n = 0;
    for (bool m : mark) n += m ? 1 : 0;
    return n;
}

tc::atlas::RgbaImage tile(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "block%02d.png", k);
    return tc::atlas::readPng((kFrames / name).string());
}

// Two marks differing in less than this share of their pixels read as one shape. The same
// mark on another colour differs in almost none; the closest pair of shipped marks in about
// 40%.
constexpr double kSameMark = 0.15;

TEST(PieceTiles, TheMeasureTakesColourAwayAndKeepsTheMark) {
    for (int k = 0; k <= 10; ++k) {
        const tc::atlas::RgbaImage original = tile(k);
        ASSERT_GT(original.width, 8);
        // The same tile as a player without colour vision sees it: grey.
        tc::atlas::RgbaImage grey = original;
        for (std::size_t i = 0; i < grey.pixels.size(); i += 4) {
            std::uint8_t* p = &grey.pixels[i];
            p[0] = p[1] = p[2] = std::uint8_t(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2] + 0.5);
        }
        EXPECT_LT(difference(markShape(original), markShape(grey)), kSameMark / 3) << k;
        // A plain face carries no mark at all.
        tc::atlas::RgbaImage plain = original;
        for (std::size_t i = 0; i < plain.pixels.size(); i += 4)
            plain.pixels[i] = plain.pixels[i + 1] = plain.pixels[i + 2] = 128;
        EXPECT_EQ(area(markShape(plain)), 0) << k;
    }
}

TEST(PieceTiles, EveryTileCarriesAMarkOfItsOwn) {
    std::vector<std::vector<bool>> marks;
    for (int k = 0; k <= 10; ++k) {
        const tc::atlas::RgbaImage t = tile(k);
        ASSERT_EQ(t.width, 38) << k;
        ASSERT_EQ(t.height, 38) << k;
        marks.push_back(markShape(t));
        EXPECT_GT(area(marks.back()), 8) << "block" << k << " shows no mark";
    }
    double closest = 1;
    for (int a = 0; a <= 10; ++a) {
        for (int b = a + 1; b <= 10; ++b) {
            const double d = difference(marks[a], marks[b]);
            closest = std::min(closest, d);
            EXPECT_GT(d, kSameMark) << "block" << a << " and block" << b
                                    << " carry marks too alike to tell apart without colour";
        }
    }
    std::printf("closest pair of marks differs in %.0f%% of their pixels\n", 100 * closest);
}

}  // namespace
