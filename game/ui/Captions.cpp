#include "game/ui/Captions.h"

#include <algorithm>
#include <cmath>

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

// The boxes are those the art generator leaves free of drawing (its caption boxes), clear of
// the buttons the popups lay over their cards.
const std::vector<Caption> kCaptions = {
    // Puzzle screen and stage list: the mode's name on its plate, in the mode's colour.
    {"mode0.png", "MODE_CLASSIC", 30, 4, 140, 36, 28, {169, 216, 251, 255}, true, kCentre},
    {"mode1.png", "MODE_DOUBLE", 30, 4, 140, 36, 28, {161, 233, 205, 255}, true, kCentre},
    {"mode2.png", "MODE_SHAPE", 30, 4, 140, 36, 28, {255, 190, 219, 255}, true, kCentre},
    {"mode3.png", "MODE_SPIN", 30, 4, 140, 36, 28, {255, 231, 167, 255}, true, kCentre},
    {"mode4.png", "MODE_TRICK", 30, 4, 140, 36, 28, {205, 189, 248, 255}, true, kCentre},
    {"mode5.png", "MODE_FUSION", 30, 4, 140, 36, 28, {255, 185, 178, 255}, true, kCentre},
    {"tip_full.png", "HINT_MAX", 4, 2, 40, 17, 12, kOnGold, false, kCentre},
    // Result popup.
    {"clear_menu.png", "BTN_MENU", 53.7f, 8.6f, 115.3f, 44.8f, 26, kWhite, true, kCentre},
    {"clear_next.png", "BTN_NEXT", 53.7f, 8.6f, 115.3f, 44.8f, 26, kWhite, true, kCentre},
    {"multi_retry.png", "BTN_RETRY", 53.7f, 8.6f, 115.3f, 44.8f, 26, kWhite, true, kCentre},
    {"clear_tip000.png", "GIFT_HINT", 82, 12, 190, 40, 28, kOnGold, false, kCentre},
    // Versus screen.
    {"multi_cancel.png", "BTN_CANCEL", 53.7f, 8.6f, 135.3f, 44.8f, 26, kWhite, true, kCentre},
    // Main menu.
    {"btn_classic.png", "MODE_CLASSIC", 12, 64, 176, 30, 25, kWhite, true, kCentre},
    {"btn_double.png", "MODE_DOUBLE", 12, 64, 176, 30, 25, kWhite, true, kCentre},
    {"btn_shape.png", "MODE_SHAPE", 12, 64, 176, 30, 25, kWhite, true, kCentre},
    {"btn_spin.png", "MODE_SPIN", 12, 64, 176, 30, 25, kOnGold, false, kCentre},
    {"btn_trick.png", "MODE_TRICK", 12, 64, 176, 30, 25, kWhite, true, kCentre},
    {"btn_fusion.png", "MODE_FUSION", 12, 64, 176, 30, 25, kWhite, true, kCentre},
    {"btn_achieve.png", "BTN_AWARDS", 56.2f, 9, 108.8f, 48, 24, kWhite, true, kCentre},
    {"btn_leader.png", "BTN_RANKING", 56.2f, 9, 108.8f, 48, 24, kWhite, true, kCentre},
    {"btn_share.png", "BTN_SHARE", 32.5f, 6.2f, 69.5f, 33.6f, 18, kWhite, true, kCentre},
    {"btn_face.png", "BTN_PAGE", 32.5f, 6.2f, 69.5f, 33.6f, 18, kWhite, true, kCentre},
    {"more/more_480.png", "BTN_MORE", 32.5f, 6.2f, 49.5f, 33.6f, 18, kWhite, true, kCentre},
    {"res/etc/youtube_480x800.webp", "BTN_VIDEO", 32.5f, 6.2f, 69.5f, 33.6f, 18, kWhite, true,
     kCentre},
    {"more/callhome.png", "MORE_BANNER_TITLE", 62, 22, 336, 36, 25, kWhite, true, kCentre},
    {"more/callhome.png", "MORE_BANNER_TEXT", 62, 62, 336, 22, 16, kGold, true, kCentre},
    // The quit dialog's other-games button.
    {"more/more.png", "BTN_MORE", 50, 8, 63, 40, 22, kWhite, true, kCentre},
    // Settings card.
    {"option_sound_on.png", "OPTION_SOUND_ON", 61.2f, 9.8f, 227.8f, 54.4f, 28, kWhite, true,
     kCentre},
    {"option_sound_off.png", "OPTION_SOUND_OFF", 61.2f, 9.8f, 227.8f, 54.4f, 28, kWhite, true,
     kCentre},
    {"option_review.png", "OPTION_RATE", 61.2f, 9.8f, 227.8f, 54.4f, 28, kOnGold, false, kCentre},
    {"option_facebook.png", "OPTION_PAGE", 61.2f, 9.8f, 227.8f, 54.4f, 28, kWhite, true, kCentre},
    {"res/gdpr/bt_option_gdpr.png", "OPTION_PRIVACY", 61.2f, 9.8f, 227.8f, 54.4f, 28, kWhite, true,
     kCentre},
    // Games-service panel.
    {"slidemenu_bar.png", "SERVICE_TITLE", 30, 136, 300, 34, 24, kGold, true, kCentre},
    {"mainmenu_side_signin.png", "SERVICE_SIGN_IN", 56.2f, 9, 192.8f, 48, 26, kWhite, true,
     kCentre},
    {"mainmenu_side_signout.png", "SERVICE_SIGN_OUT", 56.2f, 9, 192.8f, 48, 26, kWhite, true,
     kCentre},
    // Daily attendance card.
    {"everyday_txt.png", "DAILY_TITLE", 34, 12, 272, 44, 34, kOnGold, false, kCentre},
    {"everyday000.png", "DAILY_GIFT", 18, 146, 184, 36, 28, kWhite, true, kCentre},
    {"everyday_get.png", "BTN_GET", 57.4f, 9.2f, 131.6f, 49.6f, 28, kWhite, true, kCentre},
    // Mode tips: the title on the band, the rules on the card.
    {"tip_spin.png", "MODE_SPIN", 26, 20, 348, 44, 32, kOnGold, false, kCentre},
    {"tip_spin.png", "TIP_SPIN", 28, 266, 344, 88, 20, kInk, false, kCentre},
    {"tip_trick.png", "MODE_TRICK", 26, 20, 348, 44, 32, kWhite, true, kCentre},
    {"tip_trick.png", "TIP_TRICK", 28, 204, 344, 150, 20, kInk, false, kCentre},
    {"tip_fusion.png", "MODE_FUSION", 26, 20, 348, 44, 32, kWhite, true, kCentre},
    {"tip_fusion.png", "TIP_FUSION", 28, 204, 344, 150, 20, kInk, false, kCentre},
    // Item guide: three ways to a free hint, a headline and a note each.
    {"getfree.png", "GUIDE_TITLE", 26, 20, 348, 44, 30, kWhite, true, kCentre},
    {"getfree.png", "GUIDE_DAILY", 98, 105, 284, 26, 19, kInk, false, kLeft},
    {"getfree.png", "GUIDE_DAILY_NOTE", 98, 131, 284, 24, 16, kMuted, false, kLeft},
    {"getfree.png", "GUIDE_STAGES", 98, 177, 284, 26, 19, kInk, false, kLeft},
    {"getfree.png", "GUIDE_STAGES_NOTE", 98, 203, 284, 24, 16, kMuted, false, kLeft},
    {"getfree.png", "GUIDE_RECHARGE", 98, 249, 284, 26, 19, kInk, false, kLeft},
    {"getfree.png", "GUIDE_RECHARGE_NOTE", 98, 275, 284, 24, 16, kMuted, false, kLeft},
    // Page-visit prompt.
    {"getitem.png", "GUIDE_TITLE", 52, 20, 276, 44, 30, kWhite, true, kCentre},
    {"getitem.png", "PAGE_GIFT_VISIT", 28, 194, 324, 34, 25, kInk, false, kCentre},
    {"getitem.png", "PAGE_GIFT_GET", 28, 230, 324, 26, 19, kMuted, false, kCentre},
};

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
