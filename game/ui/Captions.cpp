#include "game/ui/Captions.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "core/Utf8.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/text/ScriptRuns.h"
#include "game/text/StringUtil.h"

namespace tc::captions {

namespace {

using eng::Color4B;
using eng::TextHAlignment;

constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kInk{14, 20, 48, 255};
constexpr Color4B kMuted{74, 90, 128, 255};
constexpr Color4B kGold{255, 201, 60, 255};
constexpr Color4B kShadow{14, 20, 48, 170};
// White reads poorly on the gold pictures; their words are a dark brown instead.
constexpr Color4B kOnGold{92, 58, 0, 255};
constexpr TextHAlignment kCentre = TextHAlignment::Center;
constexpr TextHAlignment kLeft = TextHAlignment::Left;

// Where a picture leaves room for its words, in its pixels from the top left, and the
// largest size they are set in. The boxes are those the art generator leaves free of
// drawing (its caption boxes), clear of the buttons the popups lay over their cards.
struct Box {
    float x, y, width, height, fontSize;
};

// Pictures drawn from one template share their box, ink and shadow.
struct Family {
    Box box;
    Color4B color;
    bool shadow;
    std::vector<std::pair<const char*, const char*>> words;  // picture, key
    TextHAlignment align = kCentre;
};

// A mode's name on its stage-list plate, in the mode's colour, and on its menu button.
struct ModeWords {
    const char* plate;
    const char* button;
    const char* key;
    Color4B plateColor;
    bool goldButton;
};
constexpr ModeWords kModeWords[] = {
    {"mode0.png", "btn_classic.png", "MODE_CLASSIC", {169, 216, 251, 255}, false},
    {"mode1.png", "btn_double.png", "MODE_DOUBLE", {161, 233, 205, 255}, false},
    {"mode2.png", "btn_shape.png", "MODE_SHAPE", {255, 190, 219, 255}, false},
    {"mode3.png", "btn_spin.png", "MODE_SPIN", {255, 231, 167, 255}, true},
    {"mode4.png", "btn_trick.png", "MODE_TRICK", {205, 189, 248, 255}, false},
    {"mode5.png", "btn_fusion.png", "MODE_FUSION", {255, 185, 178, 255}, false},
};
constexpr Box kModePlate{30, 4, 140, 36, 28};
constexpr Box kModeButton{12, 64, 176, 30, 25};

std::vector<Caption> buildCaptions() {
    std::vector<Caption> out;
    auto add = [&out](const Family& f) {
        for (const auto& [picture, key] : f.words)
            out.push_back({picture, key, f.box.x, f.box.y, f.box.width, f.box.height,
                           f.box.fontSize, f.color, f.shadow, f.align});
    };
    // Puzzle screen and stage list.
    for (const ModeWords& m : kModeWords) add({kModePlate, m.plateColor, true, {{m.plate, m.key}}});
    add({{4, 2, 40, 17, 12}, kOnGold, false, {{"tip_full.png", "HINT_MAX"}}});
    // Result popup.
    add({{53.7f, 8.6f, 115.3f, 44.8f, 26},
         kWhite,
         true,
         {{"clear_menu.png", "BTN_MENU"},
          {"clear_next.png", "BTN_NEXT"},
          {"multi_retry.png", "BTN_RETRY"}}});
    add({{82, 12, 190, 40, 28}, kOnGold, false, {{"clear_tip000.png", "GIFT_HINT"}}});
    // Versus screen.
    add({{53.7f, 8.6f, 135.3f, 44.8f, 26}, kWhite, true, {{"multi_cancel.png", "BTN_CANCEL"}}});
    // Main menu.
    for (const ModeWords& m : kModeWords)
        add({kModeButton, m.goldButton ? kOnGold : kWhite, !m.goldButton, {{m.button, m.key}}});
    add({{56.2f, 9, 108.8f, 48, 24},
         kWhite,
         true,
         {{"btn_achieve.png", "BTN_AWARDS"}, {"btn_leader.png", "BTN_RANKING"}}});
    const Box smallButton{32.5f, 6.2f, 69.5f, 33.6f, 18};
    add({smallButton,
         kWhite,
         true,
         {{"btn_share.png", "BTN_SHARE"}, {"btn_face.png", "BTN_PAGE"}}});
    add({{32.5f, 6.2f, 49.5f, 33.6f, 18}, kWhite, true, {{"more/more_480.png", "BTN_MORE"}}});
    add({smallButton, kWhite, true, {{"res/etc/youtube_480x800.webp", "BTN_VIDEO"}}});
    add({{62, 22, 336, 36, 25}, kWhite, true, {{"more/callhome.png", "MORE_BANNER_TITLE"}}});
    add({{62, 62, 336, 22, 16}, kGold, true, {{"more/callhome.png", "MORE_BANNER_TEXT"}}});
    // The quit dialog's other-games button.
    add({{50, 8, 63, 40, 22}, kWhite, true, {{"more/more.png", "BTN_MORE"}}});
    // Settings card.
    const Box option{61.2f, 9.8f, 227.8f, 54.4f, 28};
    add({option,
         kWhite,
         true,
         {{"option_sound_on.png", "OPTION_SOUND_ON"},
          {"option_sound_off.png", "OPTION_SOUND_OFF"}}});
    add({option, kOnGold, false, {{"option_review.png", "OPTION_RATE"}}});
    add({option,
         kWhite,
         true,
         {{"option_facebook.png", "OPTION_PAGE"},
          {"res/gdpr/bt_option_gdpr.png", "OPTION_PRIVACY"}}});
    // Games-service panel.
    add({{30, 136, 300, 34, 24}, kGold, true, {{"slidemenu_bar.png", "SERVICE_TITLE"}}});
    add({{56.2f, 9, 192.8f, 48, 26},
         kWhite,
         true,
         {{"mainmenu_side_signin.png", "SERVICE_SIGN_IN"},
          {"mainmenu_side_signout.png", "SERVICE_SIGN_OUT"}}});
    // Daily attendance card.
    add({{34, 12, 272, 44, 34}, kOnGold, false, {{"everyday_txt.png", "DAILY_TITLE"}}});
    add({{18, 146, 184, 36, 28}, kWhite, true, {{"everyday000.png", "DAILY_GIFT"}}});
    add({{57.4f, 9.2f, 131.6f, 49.6f, 28}, kWhite, true, {{"everyday_get.png", "BTN_GET"}}});
    // Mode tips: the title on the band, the rules on the card.
    const Box tipTitle{26, 20, 348, 44, 32};
    add({tipTitle, kOnGold, false, {{"tip_spin.png", "MODE_SPIN"}}});
    add({{28, 266, 344, 88, 20}, kInk, false, {{"tip_spin.png", "TIP_SPIN"}}});
    const Box tipRules{28, 204, 344, 150, 20};
    for (auto [picture, key, rules] : {std::tuple{"tip_trick.png", "MODE_TRICK", "TIP_TRICK"},
                                       std::tuple{"tip_fusion.png", "MODE_FUSION", "TIP_FUSION"}}) {
        add({tipTitle, kWhite, true, {{picture, key}}});
        add({tipRules, kInk, false, {{picture, rules}}});
    }
    // Item guide: three ways to a free hint, a headline and a note each, 72 pixels apart.
    add({{26, 20, 348, 44, 30}, kWhite, true, {{"getfree.png", "GUIDE_TITLE"}}});
    for (auto [row, headline, note] : {std::tuple{0, "GUIDE_DAILY", "GUIDE_DAILY_NOTE"},
                                       std::tuple{1, "GUIDE_STAGES", "GUIDE_STAGES_NOTE"},
                                       std::tuple{2, "GUIDE_RECHARGE", "GUIDE_RECHARGE_NOTE"}}) {
        const float top = 105.0f + 72.0f * float(row);
        add({{98, top, 284, 26, 19}, kInk, false, {{"getfree.png", headline}}, kLeft});
        add({{98, top + 26, 284, 24, 16}, kMuted, false, {{"getfree.png", note}}, kLeft});
    }
    // Page-visit prompt.
    add({{52, 20, 276, 44, 30}, kWhite, true, {{"getitem.png", "GUIDE_TITLE"}}});
    add({{28, 194, 324, 34, 25}, kInk, false, {{"getitem.png", "PAGE_GIFT_VISIT"}}});
    add({{28, 230, 324, 26, 19}, kMuted, false, {{"getitem.png", "PAGE_GIFT_GET"}}});
    return out;
}

const std::vector<Caption> kCaptions = buildCaptions();

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Words of spaced scripts must not be cut; runs of ideographs may break anywhere.
bool mayBreakInside(const std::string& word) {
    for (char32_t cp : tc::utf8::decode(word))
        if (eng::script::breaksAnywhere(cp)) return true;
    return false;
}

eng::Label* makeLabel(const std::string& text, int size, const Caption& c) {
    eng::Label* label = eng::Label::createWithSystemFont(
        text, "", float(size), eng::Size(c.width, c.height), c.align, eng::TextVAlignment::Center);
    return label;
}

}  // namespace

const std::vector<Caption>& all() {
    return kCaptions;
}

std::vector<const Caption*> of(const std::string& picture) {
    std::vector<const Caption*> out;
    for (const Caption& c : kCaptions)
        if (picture == c.picture) out.push_back(&c);
    return out;
}

float smallestSize(float fontSize) {
    return std::max(9.0f, std::floor(fontSize * 0.45f));
}

bool fits(const std::string& text, int fontSize, float width, float height) {
    eng::TextLayout* layout = eng::TextLayout::getInstance();
    int wrap = int(std::floor(width));
    eng::TextBlock block = layout->layout(text, fontSize, wrap);
    if (block.width > wrap || float(block.height) > height) return false;
    std::string word;
    auto wordFits = [&] {
        bool ok =
            word.empty() || mayBreakInside(word) || layout->layout(word, fontSize, 0).width <= wrap;
        word.clear();
        return ok;
    };
    for (char ch : text) {
        if (ch == ' ' || ch == '\n' || ch == '\t') {
            if (!wordFits()) return false;
        } else {
            word += ch;
        }
    }
    return wordFits();
}

int fittingSize(const std::string& text, float fontSize, float width, float height) {
    int smallest = int(smallestSize(fontSize));
    for (int size = int(std::lround(fontSize)); size > smallest; --size)
        if (fits(text, size, width, height)) return size;
    return smallest;
}

bool dress(eng::Node* node, const std::string& picture) {
    if (!node) return false;
    // Captions of the picture shown before go first.
    std::vector<eng::Node*> old;
    for (eng::Node* child : node->getChildren())
        if (startsWith(child->getName(), kLabelPrefix)) old.push_back(child);
    for (eng::Node* child : old) child->removeFromParent();

    std::vector<const Caption*> captions = of(picture);
    if (captions.empty()) return false;
    node->setCascadeOpacityEnabled(true);
    const float pictureHeight = node->getContentSize().height;
    for (const Caption* c : captions) {
        // A key missing from the table leaves its box empty; the localization tests fail on it.
        std::string text = StringUtil::Instance()->getText(c->key).value_or("");
        int size = fittingSize(text, c->fontSize, c->width, c->height);
        eng::Label* label = makeLabel(text, size, *c);
        if (!label) continue;
        label->setTextColor(c->color);
        label->setName(std::string(kLabelPrefix) + c->key);
        label->setPosition(c->x + c->width / 2, pictureHeight - (c->y + c->height / 2));
        label->setCascadeOpacityEnabled(true);
        if (c->shadow) {
            if (eng::Label* shadow = makeLabel(text, size, *c)) {
                shadow->setTextColor(kShadow);
                // Below and a little right, as the art's light comes from the top left.
                shadow->setPosition(c->width / 2 + 1, c->height / 2 - 2);
                label->addChild(shadow, -1);
            }
        }
        node->addChild(label, 1);
    }
    return true;
}

}  // namespace tc::captions
