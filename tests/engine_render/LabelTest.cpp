// Labels and the text layout under them: script runs, every shipped language drawn with a
// face that has its glyphs, shaping of Thai and Devanagari, measuring, wrapping, alignment,
// and rendering only when the text changes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "RenderTestSupport.h"
#include "core/Utf8.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/text/TextLayout.h"

using eng::FontFace;
using eng::Label;
using eng::TextHAlignment;
using eng::TextLayout;
using eng::TextVAlignment;

namespace {

struct Ink {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
};

Ink inkOf(const std::vector<std::uint8_t>& rgba, int w, int h) {
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgba[(std::size_t(y) * w + x) * 4 + 3] > 64) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                ++ink.count;
            }
    return ink;
}

struct Rendered {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
};

Rendered render(const eng::TextBlock& block, int size) {
    Rendered r;
    r.w = std::max(1, block.width);
    r.h = std::max(1, block.height);
    TextLayout::getInstance()->render(block, size, r.w, r.h, TextHAlignment::Left, r.rgba);
    return r;
}

Rendered render(const std::string& text, int size) {
    return render(TextLayout::getInstance()->layout(text, size, 0), size);
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TextLayout::getInstance()->isAvailable()) GTEST_SKIP() << "no Noto font installed";
    }
    void TearDown() override { eng::AutoreleasePool::instance().drain(); }
};

}  // namespace

TEST(TextRuns, SplitByScriptWithCommonCharactersJoiningTheirNeighbours) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, FontFace>> runs;
    } cases[] = {
        {"Stage 12", {{"Stage 12", FontFace::Latin}}},
        {"100점", {{"100점", FontFace::Cjk}}},
        {"Score: 3 点", {{"Score: 3 ", FontFace::Latin}, {"点", FontFace::Cjk}}},
        {"Hi สวัสดี नमस्ते!",
         {{"Hi ", FontFace::Latin}, {"สวัสดี ", FontFace::Thai}, {"नमस्ते!", FontFace::Devanagari}}},
        {"Привет, Việt", {{"Привет, Việt", FontFace::Latin}}},
        {"「はい」", {{"「はい」", FontFace::Cjk}}},
        {"", {}},
        {"...", {{"...", FontFace::Latin}}},
    };
    for (const Case& c : cases) {
        std::vector<eng::TextRun> runs = eng::splitIntoRuns(c.text);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].utf8, c.runs[i].first) << c.text;
            EXPECT_EQ(runs[i].face, c.runs[i].second) << c.text;
        }
    }
}

TEST(TextRuns, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"a\xff"
         "b",
         U"a\uFFFDb"},
        {"\xe4\xb8", U"\uFFFD\uFFFD"},                      // cut short
        {"\xc0\xaf", U"\uFFFD\uFFFD"},                      // overlong '/'
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xea\xb0\x80", U"\uAC00"},
    };
    for (const Case& c : cases) EXPECT_EQ(tc::utf8::decode(c.bytes), c.expected);
    std::string round;
    for (char32_t cp : tc::utf8::decode("점수 ไทย")) tc::utf8::append(round, cp);
    EXPECT_EQ(round, "점수 ไทย");
}

TEST_F(Text, EveryShippedLanguageRendersWithRealGlyphs) {
    const char* samples[] = {
        "안녕하세요 게임",    // Korean
        "こんにちは、世界",   // Japanese
        "简体中文测试",       // Chinese, simplified
        "繁體中文測試",       // Chinese, traditional
        "สวัสดีครับ",            // Thai
        "नमस्ते दुनिया",         // Devanagari
        "Привет, мир",        // Cyrillic
        "Tiếng Việt có dấu",  // Vietnamese
    };
    TextLayout* text = TextLayout::getInstance();
    for (const char* sample : samples) {
        for (char32_t cp : tc::utf8::decode(sample))
            if (cp != ' ') {
                EXPECT_TRUE(text->hasGlyph(cp, 24)) << sample << " U+" << std::hex << int(cp);
            }

        eng::TextBlock block = text->layout(sample, 24, 0);
        Rendered ours = render(block, 24);
        Ink ink = inkOf(ours.rgba, ours.w, ours.h);
        EXPECT_GT(ink.count, 50) << sample;

        // The same text forced into the Latin face: wherever that lacks glyphs it draws
        // boxes, and our rendering must not look like that.
        eng::TextBlock wrong = block;
        bool needsOtherFace = false;
        for (eng::TextLine& line : wrong.lines)
            for (eng::TextRun& run : line.runs) {
                needsOtherFace = needsOtherFace || run.face != FontFace::Latin;
                run.face = FontFace::Latin;
            }
        if (!needsOtherFace) continue;
        Rendered boxes = render(wrong, 24);
        EXPECT_NE(ours.rgba, boxes.rgba) << sample;
    }
}

TEST_F(Text, ThaiAndDevanagariAreShaped) {
    TextLayout* text = TextLayout::getInstance();
    if (!text->isShaping()) GTEST_SKIP() << "SDL_ttf built without HarfBuzz";
    // A tone mark over an upper vowel is lifted above it, so the ink reaches higher than
    // with the vowel alone.
    Rendered vowel = render("กี", 48), both = render("กี่", 48);
    ASSERT_EQ(vowel.h, both.h);
    EXPECT_LT(inkOf(both.rgba, both.w, both.h).minY, inkOf(vowel.rgba, vowel.w, vowel.h).minY);
    // The marks take no room of their own.
    EXPECT_NEAR(text->layout("กี่", 48, 0).width, text->layout("ก", 48, 0).width, 2);
    // A conjunct is one glyph, narrower than its two halves set apart.
    int conjunct = text->layout("क्ष", 48, 0).width;
    int apart = text->layout("क्", 48, 0).width + text->layout("ष", 48, 0).width;
    EXPECT_LT(conjunct, apart);
}

TEST_F(Text, LabelMeasuresAndWrapsInsideItsBox) {
    Label* one = Label::createWithSystemFont("Hello", "", 24);
    Label* two = Label::createWithSystemFont("Hello World", "", 24);
    ASSERT_NE(one, nullptr);
    EXPECT_GT(one->getContentSize().width, 20);
    EXPECT_GT(two->getContentSize().width, one->getContentSize().width);
    EXPECT_EQ(one->getContentSize().height, two->getContentSize().height);
    EXPECT_EQ(one->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));

    Label* broken = Label::createWithSystemFont("Hello\nWorld", "", 24);
    EXPECT_EQ(broken->getStringNumLines(), 2);
    EXPECT_FLOAT_EQ(broken->getContentSize().height, 2 * one->getContentSize().height);

    Label* empty = Label::createWithSystemFont("", "", 24);
    EXPECT_EQ(empty->getContentSize(), eng::Size(0, 0));
    EXPECT_EQ(empty->getTexture(), nullptr);

    struct Case {
        const char* text;
        float width;
        int minLines;
    } cases[] = {
        {"one two three four five six", 80, 3},
        {"가나다라마바사아자차카타파하", 60, 4},        // no spaces: breaks between syllables
        {"Supercalifragilisticexpialidocious", 50, 4},  // longer than the box: cut
        {"สวัสดีครับ ขอบคุณครับ", 90, 2},
    };
    TextLayout* text = TextLayout::getInstance();
    for (const Case& c : cases) {
        Label* label = Label::createWithSystemFont(c.text, "", 20, eng::Size(c.width, 0));
        EXPECT_GE(label->getStringNumLines(), c.minLines) << c.text;
        EXPECT_FLOAT_EQ(label->getContentSize().width, c.width) << c.text;
        eng::TextBlock block = text->layout(c.text, 20, int(c.width));
        std::string joined;
        for (const eng::TextLine& line : block.lines) {
            EXPECT_LE(line.width, int(c.width)) << c.text;
            for (const eng::TextRun& run : line.runs) joined += run.utf8;
        }
        // Nothing is lost in wrapping but the spaces at the breaks.
        std::string expected = c.text;
        std::erase(expected, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, expected) << c.text;
    }

    // A fixed box is the content size whatever the text.
    Label* boxed = Label::createWithSystemFont("Hi", "", 24, eng::Size(200, 100));
    EXPECT_EQ(boxed->getContentSize(), eng::Size(200, 100));
}

TEST_F(Text, AlignmentInsideTheBox) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
    } cases[] = {{TextHAlignment::Left, TextVAlignment::Top},
                 {TextHAlignment::Center, TextVAlignment::Center},
                 {TextHAlignment::Right, TextVAlignment::Bottom}};
    for (const Case& c : cases) {
        Label* label = Label::createWithSystemFont("Hi", "", 24, eng::Size(200, 100), c.h, c.v);
        eng::Rect r = label->getTextRect();
        float expectedY = c.v == TextVAlignment::Top      ? 100 - r.size.height
                          : c.v == TextVAlignment::Center ? std::floor((100 - r.size.height) / 2)
                                                          : 0;
        EXPECT_FLOAT_EQ(r.origin.y, expectedY);
        eng::Texture* tex = label->getTexture();
        ASSERT_NE(tex, nullptr);
        ASSERT_EQ(tex->width(), 200);
        Ink ink = inkOf(tex->pixels(), tex->width(), tex->height());
        if (c.h == TextHAlignment::Left) {
            EXPECT_LT(ink.minX, 6);
        } else if (c.h == TextHAlignment::Right) {
            EXPECT_GT(ink.maxX, 192);
        } else {
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 100, 4);
        }
    }
}

TEST_F(Text, TextureIsRenderedOncePerChangeNotPerDraw) {
    Label* label = Label::createWithSystemFont("Level 1", "", 24);
    eng::Texture* tex = label->getTexture();
    ASSERT_NE(tex, nullptr);
    std::uint64_t generation = tex->generation();
    std::vector<std::uint8_t> before = tex->pixels();

    EXPECT_EQ(label->getTexture(), tex);
    label->setTextColor({255, 0, 0, 255});  // applied when drawn, no new glyphs
    label->setColor({0, 255, 0});
    label->setString("Level 1");  // unchanged text
    EXPECT_EQ(label->getTexture(), tex);
    EXPECT_EQ(tex->generation(), generation);

    label->setString("Level 2");
    eng::Texture* after = label->getTexture();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->pixels(), before);

    // Text colour and node colour multiply in the quad.
    eng::Vertex v[4];
    label->computeQuad(eng::AffineTransform::identity(), v);
    EXPECT_EQ(v[0].color, (eng::Color4B{0, 0, 0, 255}));
    label->setColor({255, 255, 255});
    label->setTextColor({200, 100, 50, 128});
    label->setOpacity(128);
    label->computeQuad(eng::AffineTransform::identity(), v);
    EXPECT_EQ(v[0].color, (eng::Color4B{200, 100, 50, 64}));
}

TEST_F(Text, BiggerWindowsGetSharperTextOfTheSameSize) {
    Label* plain = Label::createWithSystemFont("Stage 12 단계", "", 20);
    eng::Texture* small = plain->getTexture();
    ASSERT_NE(small, nullptr);
    int smallW = small->width(), smallH = small->height();
    eng::Size designSize = plain->getContentSize();

    // A window at 2.25x the design size: glyphs are drawn at 2.25x into a texture that still
    // covers the same design box.
    eng::RefPtr<eng::View> view(new rt::TestView(1080, 1800));
    view->release();
    eng::Director::getInstance()->setView(view.get());
    eng::Texture* big = plain->getTexture();
    ASSERT_NE(big, nullptr);
    // Hinting may make the bigger line a few pixels wider than 2.25x; it is kept whole.
    EXPECT_GE(big->width(), smallW * 2.25 - 3);
    EXPECT_LE(big->width(), smallW * 2.25 * 1.05);
    EXPECT_NEAR(big->height(), smallH * 2.25, 3);
    EXPECT_EQ(plain->getContentSize(), designSize);
    eng::Vertex v[4];
    plain->computeQuad(eng::AffineTransform::identity(), v);
    EXPECT_NEAR(v[3].x - v[0].x, big->width() / 2.25, 0.5);
    Ink ink = inkOf(big->pixels(), big->width(), big->height());
    EXPECT_GT(ink.maxX - ink.minX, big->width() * 0.8);

    eng::Director::getInstance()->setView(nullptr);
    EXPECT_EQ(plain->getTexture()->width(), smallW);
}

// Hinted glyphs do not scale exactly, so a line set for a bigger window can come out wider
// than the design box scaled up; nothing of it may be cut, whatever the window.
TEST_F(Text, NoGlyphIsCutAtAnyWindowSize) {
    struct Window {
        int w, h;
    };
    const Window windows[] = {{600, 900}, {720, 1200}, {960, 1600}, {1080, 1920}, {530, 883}};
    const char* texts[] = {"Stage", "Leave this stage?", "Awards", "ランキング", "100 / 400"};
    for (const Window& window : windows) {
        eng::RefPtr<eng::View> view(new rt::TestView(window.w, window.h));
        view->release();
        eng::Director::getInstance()->setView(view.get());
        for (const char* text : texts) {
            for (TextHAlignment align :
                 {TextHAlignment::Left, TextHAlignment::Center, TextHAlignment::Right}) {
                SCOPED_TRACE(std::string(text) + " at " + std::to_string(window.w) + "x" +
                             std::to_string(window.h) + " align " + std::to_string(int(align)));
                Label* label = Label::createWithSystemFont(text, "", 22);
                label->setHorizontalAlignment(align);
                eng::Texture* texture = label->getTexture();
                ASSERT_NE(texture, nullptr);
                float scale = Label::renderScale();
                int size = int(std::lround(22 * scale));
                eng::TextBlock whole = TextLayout::getInstance()->resize(
                    TextLayout::getInstance()->layout(text, 22, 0), size);
                Rendered uncut = render(whole, size);
                Ink expected = inkOf(uncut.rgba, uncut.w, uncut.h);
                Ink drawn = inkOf(texture->pixels(), texture->width(), texture->height());
                EXPECT_EQ(drawn.count, expected.count);
                // The quad keeps one texel per pixel, so the text stays sharp.
                eng::Vertex v[4];
                label->computeQuad(eng::AffineTransform::identity(), v);
                EXPECT_NEAR((v[3].x - v[0].x) * scale, texture->width(), 1.0);
            }
        }
    }
    eng::Director::getInstance()->setView(nullptr);
}

// A font shipped in the assets' fonts folder wins over the system's. Checked in a child
// process, since the faces are looked up once per process.
TEST(ShippedFonts, AFontInTheAssetsFontsFolderIsPreferred) {
    const char* system = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    if (!std::filesystem::exists(system)) GTEST_SKIP() << "no Noto font installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::filesystem::path assets =
                std::filesystem::temp_directory_path() / ("tc-fonts-" + std::to_string(getpid()));
            std::filesystem::create_directories(assets / "fonts");
            std::filesystem::copy_file(system, assets / "fonts/NotoSans-Regular.ttf");
            eng::FileUtils::getInstance()->addSearchPath(assets.string(), true);
            std::string used = TextLayout::getInstance()->fontPath(FontFace::Latin);
            std::fprintf(stderr, "latin face: %s\n", used.c_str());
            std::filesystem::remove_all(assets);
            std::_Exit(used.rfind(assets.string(), 0) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "latin face: .*fonts/NotoSans-Regular.ttf");
}
