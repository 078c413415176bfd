/*
 * Puts a dark strip with centred white text on a screen while PlayerInfo reports that progress is
 * not kept. The text is the table's sentence, if it has one, followed by the progress folder.
 */
#include "game/persist/ProgressNotice.h"

#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"

namespace tc {

namespace {

constexpr float kWidth = 460;
constexpr float kHeight = 96;
constexpr float kFontSize = 17;
constexpr std::uint8_t kBackingOpacity = 200;

}  // namespace

eng::Node* addProgressNotice(eng::Node* parent, const char* textKey, float y, int z) {
    PlayerInfo* player = PlayerInfo::getInstance();
    // The parent is tested before it is searched. The tag search makes repeated calls harmless: a
    // second call returns null although the first notice is still up.
    if (!parent || player->isProgressKept() || parent->getChildByTag(kProgressNoticeTag))
        return nullptr;
    // The folder goes on a line of its own, whatever the language says before it.
    std::string text = StringUtil::Instance()->getText(textKey).value_or("");
    if (!text.empty()) text += "\n";
    text += player->progressFolder();

    eng::Sprite* backing = eng::Sprite::create();
    if (!backing) return nullptr;
    backing->setTextureRect(eng::Rect(0, 0, kWidth, kHeight));
    backing->setColor(eng::Color3B{0, 0, 0});
    backing->setOpacity(kBackingOpacity);
    backing->setPosition(240, y);
    // A label that cannot be made leaves a bare strip, which is still added and returned.
    if (eng::Label* label = eng::Label::createWithSystemFont(
            text, "", kFontSize, eng::Size(kWidth - 20, kHeight - 8), eng::TextHAlignment::Center,
            eng::TextVAlignment::Center)) {
        label->setTextColor(eng::Color4B{255, 255, 255, 255});
        // Measured inside the strip, not the screen: half of 460 by 96 is (230, 48).
        label->setPosition(kWidth / 2, kHeight / 2);
        backing->addChild(label);
    }
    parent->addChild(backing, z, kProgressNoticeTag);
    return backing;
}

}  // namespace tc
