// The atlas packer on small fixtures: trimming, rotation, padding, the error cases and the
// plist it writes, read back with an XML parser of its own.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/art/ArtTestSupport.h"
#include "tools/atlas/AtlasPacker.h"

using namespace tc::atlas;
using arttest::patterned;

namespace {

// One trimming example: patterned() draws a w x h picture whose opaque block starts at (fx, fy)
// and measures fw x fh, and trimTransparent() must return exactly the expected rectangle. The text
// in what labels the failure message.
struct TrimCase {
    const char* what;
    int w, h, fx, fy, fw, fh;  // picture and its opaque block
    TrimRect expected;
};

// The trimmed size must differ from the picture's by an even number on each axis, so the distance
// between the two centres is a whole number of pixels. A 3-wide block at x = 2 in a 10-wide
// picture is therefore kept as 4 wide (10 - 4 = 6). At x = 7 it already ends at the right edge, so
// the extra column comes from the left and x becomes 6.
TEST(AtlasTrim, KeepsTheOpaquePartWithWholePixelCentres) {
    const TrimCase cases[] = {
        {"block in the middle, same parity", 10, 8, 3, 2, 4, 4, {3, 2, 4, 4}},
        {"odd width in an even picture grows right", 10, 8, 2, 1, 3, 2, {2, 1, 4, 2}},
        {"odd block touching the right edge grows left", 10, 8, 7, 0, 3, 2, {6, 0, 4, 2}},
        {"odd height touching the bottom grows up", 8, 10, 0, 7, 2, 3, {0, 6, 2, 4}},
        {"fully opaque picture stays whole", 6, 5, 0, 0, 6, 5, {0, 0, 6, 5}},
        {"single pixel in a corner", 5, 5, 0, 0, 1, 1, {0, 0, 1, 1}},
    };
    for (const TrimCase& c : cases) {
        TrimRect r = trimTransparent(patterned(c.w, c.h, c.fx, c.fy, c.fw, c.fh, 1));
        EXPECT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_EQ(r.height, c.expected.height) << c.what;
        EXPECT_EQ((c.w - r.width) % 2, 0) << c.what;
        EXPECT_EQ((c.h - r.height) % 2, 0) << c.what;
    }
    // Nothing visible: a centred pixel (or two, for even sizes) keeps the frame in the atlas.
    TrimRect empty = trimTransparent(RgbaImage(9, 6));
    // The one-or-two choice follows the same parity rule: 9 is odd, so one column at (9 - 1) / 2 =
    // 4; 6 is even, so two rows from (6 - 2) / 2 = 2.
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.height, 2);
    EXPECT_EQ(empty.x, 4);
    EXPECT_EQ(empty.y, 2);
}

// Reads one source pixel back out of the atlas, undoing trim and rotation the way the
// engine's loader does: rotated frames are stored turned a quarter clockwise.
const std::uint8_t* atlasPixel(const Atlas& atlas, const PackedFrame& f, int sx, int sy) {
    int tx = sx - f.sourceRect.x, ty = sy - f.sourceRect.y;
    // A null result means the pixel was trimmed away; the caller accepts that only where the
    // source is transparent.
    if (tx < 0 || ty < 0 || tx >= f.width || ty >= f.height) return nullptr;
    // width and height describe the frame before turning, so a turned frame covers height x width
    // in the texture. For a 6 x 4 frame the top-left pixel lands at (x + 3, y) and the top-right
    // one at (x + 3, y + 5).
    if (f.rotated) return atlas.texture.at(f.x + (f.height - 1 - ty), f.y + tx);
    return atlas.texture.at(f.x + tx, f.y + ty);
}

// Compares the packed atlas with the source pictures pixel by pixel through atlasPixel(), so
// trimming, placement and turning are checked together. Its ASSERTs leave only this helper; the
// calling test carries on after a failure.
void expectSameVisiblePixels(const Atlas& atlas, const std::vector<SourceFrame>& frames) {
    // Frames are matched by name, so the packer is free to return them in another order. The
    // pointers refer into atlas.frames.
    std::map<std::string, const PackedFrame*> byName;
    for (const PackedFrame& f : atlas.frames) byName[f.name] = &f;
    for (const SourceFrame& s : frames) {
        // Must come before the lookup below, because operator[] would insert a null pointer for a
        // missing name and it would then be dereferenced.
        ASSERT_TRUE(byName.count(s.name)) << s.name;
        const PackedFrame& f = *byName[s.name];
        for (int y = 0; y < s.image.height; ++y) {
            for (int x = 0; x < s.image.width; ++x) {
                const std::uint8_t* want = s.image.at(x, y);
                const std::uint8_t* got = atlasPixel(atlas, f, x, y);
                // The colour under a fully transparent pixel does not matter; if the pixel was
                // kept inside the trimmed rectangle, only its alpha has to be 0.
                if (want[3] == 0) {
                    if (got) {
                        EXPECT_EQ(got[3], 0) << s.name << " at " << x << "," << y;
                    }
                    continue;
                }
                ASSERT_NE(got, nullptr) << s.name << " lost pixel " << x << "," << y;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(got[k], want[k]) << s.name << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(AtlasPack, TurnsAFrameWhenThatIsWhatMakesItFit) {
    // With 2 pixels of padding these are 64 x 32 and 32 x 64 boxes: one 64 x 64 texture holds
    // both only if one of them is turned.
    std::vector<SourceFrame> frames = {
        {"wide.png", "wide.png", patterned(60, 28, 0, 0, 60, 28, 1)},
        {"tall.png", "tall.png", patterned(28, 60, 0, 0, 28, 60, 2)},
    };
    PackOptions opt;
    opt.maxSize = 64;
    Atlas atlas = packAtlas(frames, opt);
    EXPECT_EQ(atlas.texture.width, 64);
    EXPECT_EQ(atlas.texture.height, 64);
    int turned = 0;
    // Either frame may be the turned one, so the test counts turns instead of naming a frame.
    for (const PackedFrame& f : atlas.frames) turned += f.rotated;
    EXPECT_EQ(turned, 1);
    expectSameVisiblePixels(atlas, frames);

    // Unturned, the 64 x 32 box takes the full width and leaves a height of 32, while the other
    // box needs 64.
    opt.allowRotation = false;
    EXPECT_THROW(packAtlas(frames, opt), ToolError);
}

TEST(AtlasPack, PadsEveryFrameWithItsOwnEdgePixels) {
    std::vector<SourceFrame> frames;
    for (int i = 0; i < 12; ++i) {
        // Sizes run from 5 x 30 to 38 x 8, mixing tall and flat frames. The picture is larger by 4
        // and 2, both even, so trimming leaves exactly the w x h block.
        int w = 5 + 3 * i, h = 30 - 2 * i;
        frames.push_back({"f" + std::to_string(i) + ".png", "f.png",
                          patterned(w + 4, h + 2, 2, 1, w, h, std::uint8_t(i + 10))});
    }
    PackOptions opt;
    opt.padding = 2;
    Atlas atlas = packAtlas(frames, opt);
    expectSameVisiblePixels(atlas, frames);

    // A frame's area in the texture with its padding included; x1 and y1 are one past the last
    // pixel.
    struct Box {
        int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (const PackedFrame& f : atlas.frames) {
        // Size as it lies in the texture: a turned frame has its sides swapped.
        int rw = f.rotated ? f.height : f.width, rh = f.rotated ? f.width : f.height;
        // The padding never runs off the texture.
        ASSERT_GE(f.x, 2);
        // These bounds are asserted before the padding loop, which would otherwise read outside
        // the texture.
        ASSERT_GE(f.y, 2);
        ASSERT_LE(f.x + rw + 2, atlas.texture.width);
        ASSERT_LE(f.y + rh + 2, atlas.texture.height);
        boxes.push_back({f.x - 2, f.y - 2, f.x + rw + 2, f.y + rh + 2});
        // Every padding pixel repeats the nearest edge pixel of the frame.
        for (int y = f.y - 2; y < f.y + rh + 2; ++y) {
            for (int x = f.x - 2; x < f.x + rw + 2; ++x) {
                // Clamping finds the nearest frame pixel: with f.x = 2 and rw = 5, x = 0 maps to 2
                // and x = 8 maps to 6. Corner padding thus repeats the corner pixel, and pixels
                // inside the frame are compared with themselves.
                int cx = std::clamp(x, f.x, f.x + rw - 1), cy = std::clamp(y, f.y, f.y + rh - 1);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(atlas.texture.at(x, y)[k], atlas.texture.at(cx, cy)[k])
                        << f.name << " padding at " << x << "," << y;
            }
        }
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            // Since the ends are exclusive, boxes that merely touch count as apart. Paddings may
            // not be shared between neighbours.
            bool apart = boxes[i].x1 <= boxes[j].x0 || boxes[j].x1 <= boxes[i].x0 ||
                         boxes[i].y1 <= boxes[j].y0 || boxes[j].y1 <= boxes[i].y0;
            EXPECT_TRUE(apart) << atlas.frames[i].name << " overlaps " << atlas.frames[j].name;
        }
}

TEST(AtlasPack, OffsetsPointFromTheSourceCentreToTheTrimmedCentre) {
    // 20 x 10 picture with its opaque part in the top-left corner: the trimmed centre lies
    // left of and above the picture's centre, and +y is up.
    std::vector<SourceFrame> frames = {
        {"corner.png", "corner.png", patterned(20, 10, 0, 0, 6, 4, 1)}};
    // Trimming keeps the 6 x 4 block unchanged, as 20 - 6 and 10 - 4 are both even.
    Atlas atlas = packAtlas(frames, PackOptions());
    const PackedFrame& f = atlas.frames.at(0);
    EXPECT_EQ(f.sourceWidth, 20);
    EXPECT_EQ(f.sourceHeight, 10);
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(f.height, 4);
    EXPECT_EQ(f.offsetX, -7);  // 3 - 10
    EXPECT_EQ(f.offsetY, 3);   // 5 - 2, turned to +y up
}

TEST(AtlasPack, RefusesWhatCannotBePacked) {
    PackOptions opt;
    opt.maxSize = 64;
    // An input that packAtlas() must reject with a ToolError whose message contains mustMention,
    // so the user can tell which file or limit is to blame.
    struct Case {
        const char* what;
        std::vector<SourceFrame> frames;
        const char* mustMention;
    };
    std::vector<Case> cases;
    cases.push_back({"frame larger than the atlas",
                     {{"huge.png", "art/huge.png", patterned(100, 10, 0, 0, 100, 10, 1)}},
                     "art/huge.png"});
    std::vector<SourceFrame> many;
    for (int i = 0; i < 5; ++i)
        many.push_back({"m" + std::to_string(i) + ".png", "art/m" + std::to_string(i) + ".png",
                        patterned(28, 28, 0, 0, 28, 28, 1)});
    // Each frame takes 32 x 32 with padding, so 64 x 64 has room for four, not five. The vector is
    // copied here, so the pop_back() further down does not change this case.
    cases.push_back({"more frames than room", many, "atlas overflow"});
    // The clash is between names in the atlas; the files differ, and the message has to mention
    // the second one.
    cases.push_back({"the same name twice",
                     {{"a.png", "one.png", patterned(4, 4, 0, 0, 4, 4, 1)},
                      {"a.png", "two.png", patterned(4, 4, 0, 0, 4, 4, 2)}},
                     "two.png"});
    cases.push_back({"nothing at all", {}, "no frames"});
    for (const Case& c : cases) {
        try {
            packAtlas(c.frames, opt);
            ADD_FAILURE() << c.what << ": packed without complaint";
        } catch (const ToolError& e) {
            // The match is on a part of the message, so its wording may change around that part.
            // An exception of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.mustMention), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    // Four 28 x 28 frames (32 x 32 with padding) do fill 64 x 64 exactly.
    many.pop_back();
    EXPECT_NO_THROW(packAtlas(many, opt));
}

// Parses "{{x,y},{w,h}}" or "{a,b}" into its integers.
std::vector<int> numbers(const std::string& s) {
    // A number is stored when the first character after it is read, so the text has to end in a
    // brace. "{{2,3},{-7,4}}" gives 2, 3, -7, 4, and an empty string gives an empty list.
    std::vector<int> out;
    std::string cur;
    for (char c : s) {
        if (c == '-' || (c >= '0' && c <= '9')) {
            cur += c;
        } else if (!cur.empty()) {
            out.push_back(std::stoi(cur));
            cur.clear();
        }
    }
    return out;
}

// A plist dict holds keys and values as alternating siblings, so a key's value is the element
// right after it. A missing key gives a null node, whose name and text read as empty, so the
// callers' comparisons fail instead of crashing.
pugi::xml_node valueOf(pugi::xml_node dict, const std::string& key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        if (k.child_value() == key) return k.next_sibling();
    return {};
}

TEST(AtlasPlist, ParsesBackToTheSameRectangles) {
    // The names cover a folder slash and an ampersand, which must come back unchanged after XML
    // escaping and parsing.
    std::vector<SourceFrame> frames = {
        {"kr/yes_btn.png", "a", patterned(30, 12, 2, 2, 25, 7, 1)},
        {"tall.png", "b", patterned(8, 40, 1, 0, 6, 40, 2)},
        {"odd & name.png", "c", patterned(9, 9, 4, 4, 1, 1, 3)},
    };
    Atlas atlas = packAtlas(frames, PackOptions());
    std::string xml = atlasPlist(atlas, "pack.png");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    ASSERT_TRUE(doc.child("plist").attribute("version"));
    pugi::xml_node root = doc.child("plist").child("dict");
    pugi::xml_node framesDict = valueOf(root, "frames");
    ASSERT_STREQ(framesDict.name(), "dict");

    std::size_t seen = 0;
    for (pugi::xml_node k = framesDict.child("key"); k; k = k.next_sibling("key")) {
        const PackedFrame* f = nullptr;
        for (const PackedFrame& p : atlas.frames)
            if (p.name == k.child_value()) f = &p;
        ASSERT_NE(f, nullptr) << "unknown frame " << k.child_value();
        ++seen;
        pugi::xml_node d = k.next_sibling();
        EXPECT_EQ(numbers(valueOf(d, "frame").child_value()),
                  (std::vector<int>{f->x, f->y, f->width, f->height}));
        EXPECT_EQ(numbers(valueOf(d, "offset").child_value()),
                  (std::vector<int>{f->offsetX, f->offsetY}));
        // Plist booleans are empty elements called true or false, so the element's name is the
        // value.
        EXPECT_STREQ(valueOf(d, "rotated").name(), f->rotated ? "true" : "false");
        EXPECT_EQ(numbers(valueOf(d, "sourceColorRect").child_value()),
                  (std::vector<int>{f->sourceRect.x, f->sourceRect.y, f->sourceRect.width,
                                    f->sourceRect.height}));
        EXPECT_EQ(numbers(valueOf(d, "sourceSize").child_value()),
                  (std::vector<int>{f->sourceWidth, f->sourceHeight}));
    }
    // Together with the unknown-name check above, this catches frames left out of the plist.
    EXPECT_EQ(seen, frames.size());
    pugi::xml_node meta = valueOf(root, "metadata");
    EXPECT_EQ(valueOf(meta, "format").text().as_int(), 2);
    EXPECT_EQ(numbers(valueOf(meta, "size").child_value()),
              (std::vector<int>{atlas.texture.width, atlas.texture.height}));
    EXPECT_STREQ(valueOf(meta, "textureFileName").child_value(), "pack.png");
}

TEST(AtlasFrameList, ReadsNamesAndResolvesFilesBesideTheList) {
    auto dir = arttest::scratch("framelist");
    std::string list = (dir / "frames.txt").string();
    {
        // Binary mode keeps the line endings exactly as written, and the inner block closes the
        // file before it is read.
        FILE* f = std::fopen(list.c_str(), "wb");
        std::fputs("# comment\n\nkr/yes_btn.png\tpng/yes.png\r\nwhite.png\t/abs/white.png\n", f);
        std::fclose(f);
    }
    std::vector<FrameListEntry> e = readFrameList(list);
    // The comment and the blank line give no entries.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].name, "kr/yes_btn.png");
    // A relative path is joined to the list's own folder, and the carriage return before the
    // newline is not part of it; the absolute path below stays as it is.
    EXPECT_EQ(e[0].file, (dir / "png/yes.png").string());
    EXPECT_EQ(e[1].file, "/abs/white.png");

    {
        FILE* f = std::fopen(list.c_str(), "wb");
        std::fputs("a.png\ta.png\nno-tab-here.png\n", f);
        std::fclose(f);
    }
    try {
        readFrameList(list);
        ADD_FAILURE() << "a line without a tab was accepted";
    } catch (const ToolError& err) {
        EXPECT_NE(std::string(err.what()).find("frames.txt:2"), std::string::npos) << err.what();
    }
}

}  // namespace
