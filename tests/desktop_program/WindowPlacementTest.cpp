// The window's remembered place: the file it is kept in (what is believed, what is ignored),
// and which place the window opens at for the displays of the day.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdl/WindowPlacement.h"
#include "tests/support/TempDir.h"

namespace {

using plat::OpeningPlacement;
using plat::ScreenRect;
using plat::WindowPlacement;

// Well-formed text in full, down to the newline that ends its last line. It is also the base of
// the oversized case further down: padded with blank lines, which are otherwise allowed, it can be
// refused only for its length.
const char* const kGood =
    "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 900\nfullscreen 1\n";

TEST(WindowPlacement, WhatTheFileSaysIsReadBackExactly) {
    // The samples go out through formatPlacement and back through parsePlacement, so the two must
    // agree on negative coordinates, on both fullscreen values and on sides exactly at kMinSide
    // and kMaxSide, which still count as in range.
    const WindowPlacement samples[] = {
        {{100, 50, 600, 900}, true},
        {{-1920, 0, 480, 800}, false},  // a display left of the main one
        {{0, 0, WindowPlacement::kMinSide, WindowPlacement::kMaxSide}, false},
    };
    for (const WindowPlacement& p : samples) {
        auto back = plat::parsePlacement(plat::formatPlacement(p));
        ASSERT_TRUE(back.has_value()) << plat::formatPlacement(p);
        EXPECT_EQ(*back, p);
    }
    // The round trip above would still pass if writer and reader changed together. This fixed text
    // pins the format itself.
    auto good = plat::parsePlacement(kGood);
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(*good, (WindowPlacement{{100, 50, 600, 900}, true}));
    // Blank lines, carriage returns and the fields in another order are still the file.
    auto loose = plat::parsePlacement(
        "\ntilecrafter window 1\r\nfullscreen 0\r\nheight 900\nwidth  600\ny 50\nx 100\n\n");
    ASSERT_TRUE(loose.has_value());
    EXPECT_EQ(*loose, (WindowPlacement{{100, 50, 600, 900}, false}));
}

TEST(WindowPlacement, DamagedOrOutOfRangeFilesAreNoPlacement) {
    // Many rows are the good text with one thing spoiled, so a missing check shows up as its own
    // failure. "60O" ends in a letter, and another row gives x twice. The row with a NUL states
    // its length, 68, because a string built from the bare literal would stop right after "x 1". A
    // missing last newline is refused because a cut number can still look whole: "height 90" for
    // "height 900".
    const std::string cases[] = {
        "",
        "tilecrafter window 1\n",
        "tilecrafter window 2\nx 100\ny 50\nwidth 600\nheight 900\nfullscreen 1\n",
        // cut short: the last line lost its end, then a whole field
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 900\nfullscreen 1",
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 900\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 900\nfullscreen 2\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 60O\nheight 900\nfullscreen 0\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 900\nfullscreen 0\nx 7\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 900\nfullscreen 0\ncolour 3\n",
        "tilecrafter window 1\nx 1.5\ny 50\nwidth 600\nheight 900\nfullscreen 0\n",
        "tilecrafter window 1\nx 99999999999\ny 50\nwidth 600\nheight 900\nfullscreen 0\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 0\nheight 900\nfullscreen 0\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight -900\nfullscreen 0\n",
        "tilecrafter window 1\nx 100\ny 50\nwidth 600\nheight 16385\nfullscreen 0\n",
        "tilecrafter window 1\nx 100\ny 70000\nwidth 600\nheight 900\nfullscreen 0\n",
        std::string("tilecrafter window 1\nx 1\0 00\ny 50\nwidth 600\nheight 900\nfullscreen 0\n",
                    68),
        std::string(kGood) + std::string(plat::kWindowPlacementReadLimit, '\n'),
        "\x89PNG\r\n\x1a\n",
    };
    for (const std::string& text : cases)
        EXPECT_FALSE(plat::parsePlacement(text).has_value()) << "\"" << text << "\"";
}

TEST(WindowPlacement, TheStoredPlaceIsUsedOnlyWhereItLiesWholeOnADisplay) {
    // The second display covers x from -1280 up to 0, which is how negative coordinates can be
    // valid. The sample place covers x 100 to 700 and y 50 to 950, inside 1920 x 1080.
    const ScreenRect main{0, 0, 1920, 1080}, left{-1280, 0, 1280, 1024};
    const ScreenRect place{100, 50, 600, 900};
    struct Case {
        const char* what;
        std::optional<WindowPlacement> stored;
        std::vector<ScreenRect> displays;
        OpeningPlacement expected;
    };
    // A window at x -1000, 480 wide, ends at -520 and so lies whole on the left display. One at
    // -300, 600 wide, runs to 300 and is refused although the two displays together cover it. A
    // place that merely fails to fit keeps its fullscreen flag; the 10 x 10 one would fit the main
    // display but is out of range, so its flag is dropped too.
    const Case cases[] = {
        {"nothing stored", std::nullopt, {main}, {false, {}, false}},
        {"fits the display", WindowPlacement{place, false}, {main}, {true, place, false}},
        {"fullscreen on a fitting place",
         WindowPlacement{place, true},
         {main},
         {true, place, true}},
        {"on the second display",
         WindowPlacement{{-1000, 100, 480, 800}, false},
         {main, left},
         {true, {-1000, 100, 480, 800}, false}},
        {"the second display is gone",
         WindowPlacement{{-1000, 100, 480, 800}, false},
         {main},
         {false, {}, false}},
        {"across two displays",
         WindowPlacement{{-300, 0, 600, 900}, false},
         {main, left},
         {false, {}, false}},
        {"taller than the display now",
         WindowPlacement{{0, 0, 600, 1200}, false},
         {main},
         {false, {}, false}},
        {"fullscreen stays when the place no longer fits",
         WindowPlacement{{3000, 0, 600, 900}, true},
         {main},
         {false, {}, true}},
        {"no display reported", WindowPlacement{place, false}, {}, {false, {}, false}},
        {"out of range though handed in",
         WindowPlacement{{0, 0, 10, 10}, true},
         {main},
         {false, {}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpeningPlacement open = plat::placementToOpen(c.stored, c.displays);
        EXPECT_EQ(open.restored, c.expected.restored);
        EXPECT_EQ(open.fullscreen, c.expected.fullscreen);
        // With nothing restored the expected rectangle is only a filler, so the returned one is
        // left unchecked.
        if (c.expected.restored) {
            EXPECT_EQ(open.windowed, c.expected.windowed);
        }
    }
}

TEST(WindowPlacement, TheFileInTheDataFolderIsReplacedWholeAndReadWithCare) {
    tc::test::TempDir dir("window-place");
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.path() + "/";
    EXPECT_FALSE(plat::loadPlacement(folder).has_value());  // none yet

    const WindowPlacement p{{200, 80, 520, 860}, false};
    ASSERT_TRUE(plat::savePlacement(folder, p));
    auto back = plat::loadPlacement(folder);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, p);
    // Nothing is left beside it.
    int files = 0;
    // A single entry after the save means that no helper file from the writing stayed behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // A placement out of range is not written over a good one.
    EXPECT_FALSE(plat::savePlacement(folder, WindowPlacement{{0, 0, 5, 5}, true}));
    ASSERT_TRUE(plat::loadPlacement(folder).has_value());

    const std::string path = dir.file(plat::kWindowPlacementFile);
    // Thirty bytes hold little beyond the 21-byte header line, so the fields cannot all be there.
    std::filesystem::resize_file(path, 30);  // torn
    EXPECT_FALSE(plat::loadPlacement(folder).has_value());
    // Growing the file pads it with zero bytes, here to one byte past the read limit.
    std::filesystem::resize_file(path, plat::kWindowPlacementReadLimit + 1);  // huge
    EXPECT_FALSE(plat::loadPlacement(folder).has_value());
    std::filesystem::remove(path);
    // The file had to be removed first, since a directory cannot be created under a name a file
    // still holds.
    std::filesystem::create_directory(path);  // not a file at all
    EXPECT_FALSE(plat::loadPlacement(folder).has_value());
    EXPECT_FALSE(plat::loadPlacement("").has_value());
}

}  // namespace
