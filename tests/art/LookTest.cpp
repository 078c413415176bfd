// Faults a player saw in the built pictures, measured on the pixels the build ships so they
// cannot come back unnoticed: rays cut off by their picture's edge, decoration outside its
// frame, labels too small or against their button's end, flag colours lost at small sizes,
// and rings in the backdrop's gradient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/asset/Image.h"

namespace fs = std::filesystem;

namespace {

// Atlas frames as rasterised before packing, and image files where the game loads them.
const fs::path kFrames = fs::path(TC_TEST_BINARY_DIR) / "art-work" / "frames";
const fs::path kAssets = TC_TEST_ASSET_DIR;

struct Picture {
    eng::Image image;
    const std::uint8_t* at(int x, int y) const {
        return &image.rgba[(std::size_t(y) * image.width + x) * 4];
    }
    int alpha(int x, int y) const { return at(x, y)[3]; }
    // The labels' fill: opaque and near white (the gloss and outlines never are).
    bool white(int x, int y) const {
        const std::uint8_t* p = at(x, y);
        return p[3] > 200 && std::min({p[0], p[1], p[2]}) > 235;
    }
};

Picture load(const fs::path& path) {
    Picture p;
    EXPECT_TRUE(p.image.initWithImageFile(path.string())) << path;
    return p;
}

// The label of a button with an icon at its left: the white columns after the widest gap
// that starts in the picture's left half (the gap between the icon and the text).
struct Label {
    int left = 0, right = -1, top = 0, bottom = -1;
    std::vector<int> columns;
    int height() const { return bottom - top + 1; }
};

Label findLabel(const Picture& p) {
    const int w = p.image.width, h = p.image.height;
    std::vector<int> cols;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (p.white(x, y)) {
                cols.push_back(x);
                break;
            }
        }
    }
    Label l;
    if (cols.size() < 2) return l;
    std::size_t start = 0;
    int widest = 0;
    for (std::size_t k = 1; k < cols.size(); ++k) {
        if (cols[k - 1] < w / 2 && cols[k] - cols[k - 1] > widest) {
            widest = cols[k] - cols[k - 1];
            start = k;
        }
    }
    l.columns.assign(cols.begin() + std::ptrdiff_t(start), cols.end());
    l.left = l.columns.front();
    l.right = l.columns.back();
    l.top = h;
    for (int y = 0; y < h; ++y) {
        for (int x = l.left; x <= l.right; ++x) {
            if (p.white(x, y)) {
                l.top = std::min(l.top, y);
                l.bottom = y;
            }
        }
    }
    return l;
}

TEST(ArtLook, AttendanceGlowRaysFadeOutInsideThePicture) {
    const Picture p = load(kFrames / "everyday001.png");
    const int w = p.image.width, h = p.image.height;
    ASSERT_EQ(w, 300);
    ASSERT_EQ(h, 280);
    int edge = 0;
    for (int x = 0; x < w; ++x) edge = std::max({edge, p.alpha(x, 0), p.alpha(x, h - 1)});
    for (int y = 0; y < h; ++y) edge = std::max({edge, p.alpha(0, y), p.alpha(w - 1, y)});
    EXPECT_EQ(edge, 0) << "the rays reach the picture's edge and end in a hard line";
    // ...and still show beside the 220-wide card laid over the middle.
    int beside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 262; x < w; ++x) beside = std::max(beside, p.alpha(x, y));
    EXPECT_GT(beside, 40);
}

TEST(ArtLook, BannerDecorationStaysInsideItsFrame) {
    const Picture p = load(kAssets / "more/callhome.png");
    const int w = p.image.width, h = p.image.height;
    ASSERT_EQ(w, 460);
    ASSERT_EQ(h, 104);
    // The frame is the slab from (4, 4) to (456, 100); its outline may spill a pixel.
    int outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2 || x >= w - 2 || y < 2 || y >= h - 2)
                outside = std::max(outside, p.alpha(x, y));
    EXPECT_EQ(outside, 0);
}

TEST(ArtLook, WordFreeButtonsKeepTheirIconAtTheLeftAndTheirCaptionRoomClear) {
    // The game writes each button's word right of its icon: nothing white may stand there.
    const fs::path cases[] = {
        kAssets / "more/more_480.png", kAssets / "res/etc/youtube_480x800.webp",
        kFrames / "btn_share.png",     kFrames / "btn_face.png",
        kFrames / "btn_achieve.png",   kFrames / "btn_leader.png",
        kFrames / "clear_menu.png",    kFrames / "option_review.png"};
    for (const fs::path& file : cases) {
        SCOPED_TRACE(file.string());
        const Picture p = load(file);
        int rightmost = -1;
        for (int y = 0; y < p.image.height; ++y)
            for (int x = 0; x < p.image.width; ++x)
                if (p.white(x, y)) rightmost = std::max(rightmost, x);
        ASSERT_GE(rightmost, 0) << "no icon";
        EXPECT_LT(rightmost, p.image.width * 45 / 100);
    }
}

TEST(ArtLook, JapaneseRankingLabelHasAirBetweenItsGlyphs) {
    const Picture p = load(kFrames / "jp/leader_btn.png");
    const Label l = findLabel(p);
    ASSERT_GT(l.right, l.left);
    // ランキング: five glyphs, four gaps between their white fills.
    std::vector<int> gaps;
    for (std::size_t k = 1; k < l.columns.size(); ++k)
        if (l.columns[k] - l.columns[k - 1] > 1)
            gaps.push_back(l.columns[k] - l.columns[k - 1] - 1);
    ASSERT_EQ(gaps.size(), 4u);
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()) * 5, l.height())
        << "glyphs closer than a fifth of their height";
}

TEST(ArtLook, FlagsKeepTheirColoursAtBothSizes) {
    for (const char* folder : {"flag", "flag_m"}) {
        SCOPED_TRACE(folder);
        // The US canton, its upper-left quarter between the border and the stripes' edge,
        // averages to a clear blue (its stars must not wash it out to grey).
        const Picture us = load(kAssets / folder / "US.png");
        const int w = us.image.width, h = us.image.height;
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = h * 6 / 100; y < h / 2; ++y) {
            for (int x = w * 6 / 100; x < w * 38 / 100; ++x, ++n)
                for (int c = 0; c < 3; ++c) sum[c] += us.at(x, y)[c];
        }
        ASSERT_GT(n, 0);
        EXPECT_GT((sum[2] - sum[0]) / n, 50)
            << "canton red " << sum[0] / n << " blue " << sum[2] / n;
        EXPECT_GT((sum[2] - sum[1]) / n, 50);
        // South Africa's black triangle has its gold border.
        const Picture za = load(kAssets / folder / "ZA.png");
        int gold = 0;
        for (int y = 0; y < za.image.height; ++y) {
            for (int x = 0; x < za.image.width; ++x) {
                const std::uint8_t* q = za.at(x, y);
                gold += (q[0] > 190 && q[1] >= 130 && q[1] <= 215 && q[2] < 110) ? 1 : 0;
            }
        }
        EXPECT_GE(gold * 60, za.image.width * za.image.height) << gold << " gold pixels";
    }
}

TEST(ArtLook, BackdropGradientIsDithered) {
    // In the glow around (240, 430) an undithered gradient steps one level every few pixels,
    // so most neighbours are equal and the steps show as rings; dithered, few are.
    const Picture p = load(kFrames / "bg_ingame.png");
    ASSERT_EQ(p.image.width, 480);
    int equal = 0, pairs = 0;
    for (int y = 380; y < 480; ++y) {
        for (int x = 180; x < 300; ++x, ++pairs)
            equal += std::equal(p.at(x, y), p.at(x, y) + 3, p.at(x + 1, y)) ? 1 : 0;
    }
    EXPECT_LT(equal * 4, pairs) << equal << " of " << pairs << " neighbours equal";
}

}  // namespace
