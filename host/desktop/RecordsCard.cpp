/*
 * Builds the records card and the short notice as nodes of the running scene. A Records copy is
 * turned into awards and then into text lines, which showRecordsCard() lays out from top to bottom
 * before it attaches the input listeners. No pointer to either node is kept between calls: they
 * are found again by tag, so what counts as shown depends on the scene that is running. The layout
 * relies on the order in which recordsCardLines() adds its lines.
 */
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
#include "game/format/GameMode.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/text/StringUtil.h"
#include "game/ui/Captions.h"

namespace host {

namespace {

// Above every popup of the game (they sit at 100 inside their screen).
constexpr int kCardZ = 1000;
// The tags are how later calls find the card and the notice in the scene, so they must differ from
// each other and from other tags on the scene's direct children.
constexpr int kCardTag = 9001;
constexpr int kNoticeTag = 9002;
constexpr int kAwardStages = 10;  // stages of a mode that earn its award
constexpr int kManyWins = 100;

// Indexed by mode number, like Records::clearLevel, so the order here must follow those numbers.
const char* const kModeKeys[tc::kModeCount] = {"MODE_CLASSIC", "MODE_DOUBLE", "MODE_SHAPE",
                                               "MODE_SPIN",    "MODE_TRICK",  "MODE_FUSION"};

// A line of words in a box of its own, set as large as `size` and smaller until it fits.
eng::Label* addText(eng::Node* parent, const char* key, const std::string& text, float size,
                    eng::Size box, eng::Vec2 at, eng::Color4B colour) {
    // The label gets the same box the size was fitted to. A null result means only that this line
    // is missing; showRecordsCard() and showNotice() carry on without it.
    const int fitting = tc::captions::fittingSize(text, size, box.width, box.height);
    eng::Label* label = eng::Label::createWithSystemFont(
        text, "", float(fitting), box, eng::TextHAlignment::Center, eng::TextVAlignment::Center);
    if (!label) return nullptr;
    label->setTextColor(colour);
    label->setPosition(at);
    if (key) label->setName(std::string(kTextLabelPrefix) + key);
    parent->addChild(label, 2);
    return label;
}

}  // namespace

// Copies the values once. A card that is already open does not follow later changes, because its
// lines are built from this copy.
Records Records::ofPlayer() {
    Records r;
    tc::PlayerInfo* player = tc::PlayerInfo::getInstance();
    for (int mode = 0; mode < tc::kModeCount; ++mode)
        r.clearLevel[mode] = player->getClearLevel(mode);
    r.wins = player->getWinCount();
    r.losses = player->getLoseCount();
    return r;
}

// Earned is worked out from the records on each call and not stored. showRecordsCard() matches
// awards to lines by position, so the order here is also the order on the card.
std::vector<Award> awardsOf(const Records& records) {
    std::vector<Award> awards;
    // Codes 59, 61 ... 69: ten stages of each mode; 72 and 73: the first and the hundredth win.
    for (int mode = 0; mode < tc::kModeCount; ++mode)
        awards.push_back(
            {59 + 2 * mode,
             fillIn(tableText("AWARD_TEN_STAGES"), {{"mode", tableText(kModeKeys[mode])}}),
             records.clearLevel[mode] >= kAwardStages});
    awards.push_back({72, tableText("AWARD_FIRST_WIN"), records.wins >= 1});
    awards.push_back({73, tableText("AWARD_HUNDRED_WINS"), records.wins >= kManyWins});
    return awards;
}

std::string tableText(const char* key) {
    return tc::StringUtil::Instance()->getText(key).value_or(key);
}

// Works through the values one name at a time and replaces every occurrence of its mark. A mark
// with no entry in the list stays in the text as it is, and an empty list returns the pattern
// unchanged.
std::string fillIn(std::string pattern,
                   const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + name + "}";
        // Past each value put in, so a value that holds a mark is not filled in again.
        for (std::size_t at = pattern.find(mark); at != std::string::npos;
             at = pattern.find(mark, at + value.size())) {
            pattern.replace(at, mark.size(), value);
        }
    }
    return pattern;
}

std::string shareNotice(bool copied, const std::string& line) {
    return copied ? fillIn(tableText("SHARE_COPIED"), {{"text", line}})
                  : tableText("SHARE_NO_CLIPBOARD");
}

// With six modes and eight awards this gives 19 lines: title 0, note 1, modes 2 to 7, matches 8,
// the award count 9, awards 10 to 17, and the closing hint 18. showRecordsCard() picks sizes and
// colours by these positions, so a line added or moved here needs a change there too.
std::vector<CardLine> recordsCardLines(const Records& records) {
    std::vector<CardLine> lines;
    std::vector<Award> awards = awardsOf(records);
    int earned = 0;
    for (const Award& a : awards) earned += a.earned;
    // CardLine keeps the key as a bare pointer, so the keys passed here have to outlive the lines;
    // string literals do.
    auto add = [&lines](const char* key,
                        const std::vector<std::pair<std::string, std::string>>& values) {
        lines.push_back({key, fillIn(tableText(key), values)});
    };
    add("RECORDS_TITLE", {});
    add("RECORDS_NOTE", {});
    for (int mode = 0; mode < tc::kModeCount; ++mode)
        add("RECORDS_CLEARED", {{"mode", tableText(kModeKeys[mode])},
                                {"stage", std::to_string(records.clearLevel[mode])}});
    add("RECORDS_MATCHES",
        {{"won", std::to_string(records.wins)}, {"lost", std::to_string(records.losses)}});
    add("RECORDS_AWARDS",
        {{"earned", std::to_string(earned)}, {"total", std::to_string(awards.size())}});
    for (const Award& a : awards)
        add(a.earned ? "RECORDS_EARNED" : "RECORDS_NOT_YET", {{"award", a.name}});
    add("RECORDS_CLOSE", {});
    return lines;
}

bool isRecordsCardShown() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene && scene->getChildByTag(kCardTag);
}

bool showRecordsCard() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    // An open card counts as success, and no second one is stacked on it.
    if (scene->getChildByTag(kCardTag)) return true;
    eng::ColorLayer* card = eng::ColorLayer::create(eng::Color4B{0, 0, 0, 150});
    if (!card) return false;
    scene->addChild(card, kCardZ, kCardTag);
    // Without the panel sprite the lines are still drawn, straight on the dimmed layer.
    if (eng::NineSliceSprite* panel =
            eng::NineSliceSprite::createWithSpriteFrameName("popup.png")) {
        panel->setContentSize(eng::Size(420, 640));
        panel->setPosition(240, 400);
        card->addChild(panel, 1);
    }
    Records records = Records::ofPlayer();
    std::vector<CardLine> lines = recordsCardLines(records);
    // Taken from the same records as the lines, so award lines and entries correspond one to one.
    std::vector<Award> awards = awardsOf(records);
    // Light on the card's blue: white records, gold for what is earned, pale for the rest.
    const eng::Color4B ink{255, 255, 255, 255}, soft{196, 206, 236, 255}, gold{255, 212, 84, 255};
    float y = 690;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool title = i == 0, note = i == 1 || i + 1 == lines.size();
        bool award = i + 1 < lines.size() && i + 1 + awards.size() >= lines.size();
        eng::Color4B colour = note ? soft : ink;
        if (award) colour = awards[i + awards.size() + 1 - lines.size()].earned ? gold : soft;
        // Each line's box is the room down to the next; a longer translation is set smaller.
        const float room = title ? 42 : (i == 1 || i == 9 ? 40 : 30);
        addText(card, lines[i].key, lines[i].text, title ? 30 : (note ? 15 : 21),
                eng::Size(390, room - 2), {240, y}, colour);
        // From 690 the 19 lines step down to 118 for the closing hint: 42 + 40 + 40 + 15 * 30 =
        // 572. Extra lines would need room below that.
        y -= room;
    }

    // The card takes every touch and the back key until it closes.
    auto close = [card] {
        // The listeners go first, so the card gets no further input, and removing the card goes
        // last, since that may destroy the node this pointer refers to.
        eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(card);
        tc::SoundManager::Instance()->playSound(tc::SOUND_LIST::BUTTON);
        card->removeFromParent();
    };
    eng::EventDispatcher* events = eng::Director::getInstance()->getEventDispatcher();
    eng::EventListenerTouchOneByOne* touches = eng::EventListenerTouchOneByOne::create();
    // Swallowing together with the true from onTouchBegan claims the touch, so the screen
    // underneath does not react to it and the matching end of the touch comes here to close the
    // card.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touches->onTouchEnded = [close](eng::Touch*, eng::Event*) { close(); };
    events->addEventListenerWithSceneGraphPriority(touches, card);
    eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
    // A press is only stopped from going further. Closing waits for the release, so that the
    // release of the back key is also taken by the card and does not reach the screen below.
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

bool showNotice(const std::string& text, const char* key) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    // At most one notice exists at a time. A new one replaces the old at once and starts its own
    // two seconds.
    scene->removeChildByTag(kNoticeTag);
    eng::ColorLayer* notice = eng::ColorLayer::create(eng::Color4B{20, 24, 44, 220}, 440, 84);
    if (!notice) return false;
    notice->setPosition(20, 86);
    // One level above the card, so a notice stays readable while the card is open.
    scene->addChild(notice, kCardZ + 1, kNoticeTag);
    addText(notice, key, text, 18, eng::Size(420, 78), {220, 42}, eng::Color4B{255, 255, 255, 255});
    // The action runs on the notice itself, so a notice that was replaced early takes its pending
    // removal with it.
    notice->runAction(
        eng::Sequence::create(eng::DelayTime::create(2.0f),
                              eng::CallFunc::create([notice] { notice->removeFromParent(); })));
    return true;
}

std::string shownNotice() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    eng::Node* notice = scene ? scene->getChildByTag(kNoticeTag) : nullptr;
    if (!notice) return {};
    // addText() gives the notice a single label, so the first one found holds the text.
    for (eng::Node* child : notice->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) return label->getString();
    return {};
}

}  // namespace host
