#include "host/desktop/RecordsCard.h"

#include <cstdio>

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "game/persist/PlayerInfo.h"
#include "game/puzzle/format/GameMode.h"
#include "game/sound/SoundManager.h"

namespace host {

namespace {

// Above every popup of the game (they sit at 100 inside their screen).
constexpr int kCardZ = 1000;
constexpr int kCardTag = 9001;
constexpr int kNoticeTag = 9002;
constexpr int kAwardStages = 10;  // stages of a mode that earn its award
constexpr int kManyWins = 100;

const char* const kModeTitles[tc::kModeCount] = {"Classic", "Double", "Shape",
                                                 "Spin",    "Trick",  "Fusion"};

eng::Label* addLine(eng::Node* parent, const std::string& text, float size, eng::Vec2 at,
                    eng::Color4B colour, eng::TextHAlignment align = eng::TextHAlignment::Center) {
    eng::Label* label = eng::Label::createWithSystemFont(text, "", size, eng::Size(390, 0), align,
                                                         eng::TextVAlignment::Center);
    if (!label) return nullptr;
    label->setTextColor(colour);
    label->setPosition(at);
    parent->addChild(label, 2);
    return label;
}

}  // namespace

Records Records::ofPlayer() {
    Records r;
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    for (int mode = 0; mode < tc::kModeCount; ++mode)
        r.clearLevel[mode] = player->getClearLevel(mode);
    r.wins = player->getWinCount();
    r.losses = player->getLoseCount();
    return r;
}

std::vector<Award> awardsOf(const Records& records) {
    std::vector<Award> awards;
    // Codes 59, 61 ... 69: ten stages of each mode; 72 and 73: the first and the hundredth win.
    for (int mode = 0; mode < tc::kModeCount; ++mode)
        awards.push_back({59 + 2 * mode, std::string("10 stages of ") + kModeTitles[mode],
                          records.clearLevel[mode] >= kAwardStages});
    awards.push_back({72, "First match won", records.wins >= 1});
    awards.push_back({73, "100 matches won", records.wins >= kManyWins});
    return awards;
}

std::vector<std::string> recordsCardLines(const Records& records) {
    std::vector<std::string> lines;
    std::vector<Award> awards = awardsOf(records);
    int earned = 0;
    for (const Award& a : awards) earned += a.earned;
    char line[96];
    lines.push_back("Your records");
    lines.push_back("No games service here: kept on this computer");
    for (int mode = 0; mode < tc::kModeCount; ++mode) {
        std::snprintf(line, sizeof line, "%s: cleared to stage %d", kModeTitles[mode],
                      records.clearLevel[mode]);
        lines.push_back(line);
    }
    std::snprintf(line, sizeof line, "Matches: %d won, %d lost", records.wins, records.losses);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "Awards: %d of %d", earned, int(awards.size()));
    lines.push_back(line);
    for (const Award& a : awards) lines.push_back((a.earned ? "Earned: " : "Not yet: ") + a.name);
    lines.push_back("Tap to close");
    return lines;
}

bool isRecordsCardShown() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene && scene->getChildByTag(kCardTag);
}

bool showRecordsCard() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    if (scene->getChildByTag(kCardTag)) return true;
    eng::ColorLayer* card = eng::ColorLayer::create(eng::Color4B{0, 0, 0, 150});
    if (!card) return false;
    scene->addChild(card, kCardZ, kCardTag);
    if (eng::NineSliceSprite* panel =
            eng::NineSliceSprite::createWithSpriteFrameName("popup.png")) {
        panel->setContentSize(eng::Size(420, 640));
        panel->setPosition(240, 400);
        card->addChild(panel, 1);
    }
    Records records = Records::ofPlayer();
    std::vector<std::string> lines = recordsCardLines(records);
    std::vector<Award> awards = awardsOf(records);
    // Light on the card's blue: white records, gold for what is earned, pale for the rest.
    const eng::Color4B ink{255, 255, 255, 255}, soft{196, 206, 236, 255}, gold{255, 212, 84, 255};
    float y = 690;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool title = i == 0, note = i == 1 || i + 1 == lines.size();
        bool award = i + 1 < lines.size() && i + 1 + awards.size() >= lines.size();
        eng::Color4B colour = note ? soft : ink;
        if (award) colour = awards[i + awards.size() + 1 - lines.size()].earned ? gold : soft;
        addLine(card, lines[i], title ? 30 : (note ? 15 : 21), {240, y}, colour);
        y -= title ? 42 : (i == 1 || i == 9 ? 40 : 30);
    }

    // The card takes every touch and the back key until it closes.
    auto close = [card] {
        eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(card);
        tc::SoundManager::Instance()->playSound(tc::SOUND_LIST::BUTTON);
        card->removeFromParent();
    };
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    eng::EventListenerTouchOneByOne* touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touches->onTouchEnded = [close](eng::Touch*, eng::Event*) { close(); };
    events->addEventListenerWithSceneGraphPriority(touches, card);
    eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [](eng::KeyCode, eng::Event* event) {
        if (event) event->stopPropagation();
    };
    keys->onKeyReleased = [close](eng::KeyCode key, eng::Event* event) {
        if (event) event->stopPropagation();
        if (key == eng::KeyCode::Back) close();
    };
    events->addEventListenerWithSceneGraphPriority(keys, card);
    return true;
}

bool showNotice(const std::string& text) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    scene->removeChildByTag(kNoticeTag);
    eng::ColorLayer* notice = eng::ColorLayer::create(eng::Color4B{20, 24, 44, 220}, 440, 56);
    if (!notice) return false;
    notice->setPosition(20, 86);
    scene->addChild(notice, kCardZ + 1, kNoticeTag);
    eng::Label* label = eng::Label::createWithSystemFont(
        text, "", 18, eng::Size(420, 56), eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (label) {
        label->setTextColor(eng::Color4B{255, 255, 255, 255});
        label->setPosition(220, 28);
        notice->addChild(label, 1);
    }
    notice->runAction(
        eng::Sequence::create(eng::DelayTime::create(2.0f),
                              eng::CallFunc::create([notice] { notice->removeFromParent(); })));
    return true;
}

std::string shownNotice() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    eng::Node* notice = scene ? scene->getChildByTag(kNoticeTag) : nullptr;
    if (!notice) return {};
    for (eng::Node* child : notice->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) return label->getString();
    return {};
}

}  // namespace host
