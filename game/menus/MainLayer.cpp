/*
 * Builds the menu once in init() and then works as a dispatcher. Each button sprite is stored in
 * _touchObjects with an id, and callback_btn() turns that id into a popup, a message to the host
 * or a change of scene; the back key takes the same way with kBack. Popups are direct children of
 * the layer, known by their tags, and hasPopup() reads those tags to decide whether the back key
 * and a touch restore may act. A mode button writes the mode to GameManager before the stage scene
 * is built, because that scene reads it in its constructor.
 */
#include "game/menus/MainLayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/action/ActionInterval.h"
#include "engine/action/Animate.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatch.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/MessageCodes.h"
#include "game/bridge/PopupTags.h"
#include "game/menus/StageScene.h"
#include "game/more/MoreManager.h"
#include "game/more/MoreScene.h"
#include "game/persist/Attendance.h"
#include "game/persist/PlayerInfo.h"
#include "game/persist/ProgressNotice.h"
#include "game/popups/AttendancePopup.h"
#include "game/popups/ChoicePopup.h"
#include "game/popups/GPlusPopup.h"
#include "game/popups/SettingPopup.h"
#include "game/sound/SoundManager.h"
#include "game/state/GameManager.h"
#include "game/ui/Captions.h"
#include "game/ui/SafeareaManager.h"
#include "game/ui/ScaledScene.h"

namespace tc {

namespace {

constexpr const char* kTouchRestoreTimer = "main_touch_restore";
constexpr const char* kCrossBannerImage = "callhome.png";

// A row's position in kModeButtons is its mode number, so reordering the rows would start a
// different mode from the one pictured. The label is what analytics receives on a tap.
struct ModeButton {
    const char* frame;
    float x, y;
    const char* label;
};
// Ids 4 to 9, modes 0 to 5.
constexpr ModeButton kModeButtons[] = {
    {"btn_classic.png", 135, 610, "MODE_CLASSIC"}, {"btn_double.png", 345, 610, "MODE_DOUBLE"},
    {"btn_shape.png", 135, 485, "MODE_SHAPE"},     {"btn_spin.png", 345, 485, "MODE_SPIN"},
    {"btn_trick.png", 135, 360, "MODE_TRICK"},     {"btn_fusion.png", 345, 360, "MODE_FUSION"},
};

void sendEvent(const char* category, const char* action, const char* label) {
    Adapter::getInstance()->send(msg::out::kAnalyticsEvent, category, action, label);
}

void sendMenuEvent(const char* label) {
    sendEvent("MAINMENU", "SELECT", label);
}

}  // namespace

eng::Scene* MainLayer::createScene() {
    return createScaledScene<MainLayer>();
}

MainLayer::~MainLayer() = default;

bool MainLayer::init() {
    if (!CsLayer::init()) return false;
    // Starting from false makes the first update() of a visit send the achievements when the
    // player is already signed in.
    signedIn_ = false;

    // Whatever match was being joined is over once the player is back here: a network flag
    // or a host "ready" left from a match that never started would otherwise block every
    // later invitation or close the next versus screen early.
    GameManager* game = GameManager::getInstance();
    game->setNetwork(false);
    game->setReadyForStart(false);

    eng::SpriteBatch* batch = eng::SpriteBatch::create("pack.png", 29);
    // Stop here without the atlas batch: the lambdas below add their sprites to it unchecked.
    if (!batch) return false;
    addChild(batch);
    // Gives back null when the frame yields no sprite, so callers test the result before they
    // scale, tag or animate it.
    auto addFrame = [batch](const char* name, eng::Vec2 at, int z) -> eng::Sprite* {
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(name);
        if (sprite) {
            sprite->setPosition(at);
            batch->addChild(sprite, z);
        }
        return sprite;
    };
    auto addButton = [&](const char* name, eng::Vec2 at, int id) -> eng::Sprite* {
        eng::Sprite* button = addFrame(name, at, 10);
        if (button) _touchObjects[button] = id;
        captions::dress(button, name);
        return button;
    };
    // For pictures that come from a file of their own. A batch draws from one texture, so these
    // hang on the layer itself.
    auto addFileButton = [this](const char* file, eng::Vec2 at, int id) -> eng::Sprite* {
        eng::Sprite* button = eng::Sprite::create(file);
        if (button) {
            button->setPosition(at);
            addChild(button, 10);
            _touchObjects[button] = id;
            captions::dress(button, file);
        }
        return button;
    };

    // Only the two backgrounds take this scale; buttons and title keep their size.
    eng::Vec2 bgScale = SafeareaManager::getInstance()->getBgScale();
    if (eng::Sprite* bg = addFrame("bg_ingame.png", {240, 400}, 0))
        bg->setScale(bgScale.x, bgScale.y);
    if (eng::Sprite* bg = addFrame("bg1.png", {240, 400}, 1)) bg->setScale(bgScale.x, bgScale.y);
    addButton("back_btn.png", {30, 691}, kBack);
    if (eng::Sprite* title = addFrame("gametitle000.png", {240, 691}, 5)) {
        std::vector<eng::SpriteFrame*> frames;
        eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
        for (const char* name :
             {"gametitle000.png", "gametitle001.png", "gametitle002.png", "gametitle003.png",
              "gametitle004.png", "gametitle005.png", "gametitle000.png"}) {
            if (eng::SpriteFrame* frame = cache->getSpriteFrameByName(name))
                frames.push_back(frame);
        }
        // The title is animated only if all seven lookups succeeded; otherwise it stays on its
        // first picture. One cycle is 7 x 0.1 s of frames plus a 2 s rest, and the list ends on
        // the frame it began with, so the rest shows the plain title.
        if (frames.size() == 7) {
            eng::Animate* shine = eng::Animate::create(eng::Animation::create(frames, 0.1f, 1));
            title->runAction(eng::RepeatForever::create(
                eng::Sequence::create(shine, eng::DelayTime::create(2.0f))));
        }
    }

    addButton("btn_option.png", {450, 691}, kOptions);
    // The id is kFirstMode plus the table index: btn_spin.png is entry 3, gets id 7, and
    // callback_btn() turns 7 back into mode 3.
    for (int i = 0; i <= kLastMode - kFirstMode; ++i) {
        const ModeButton& mode = kModeButtons[i];
        addButton(mode.frame, {mode.x, mode.y}, kFirstMode + i);
    }
    addButton("btn_achieve.png", {95, 235}, kAchievements);
    addButton("btn_leader.png", {385, 235}, kLeaderboards);

    createCrossBanner();

    addFrame("bottom_bar.png", {240, 30}, 5);
    // A button whose link the host cannot follow is left out, and the rest of the bar
    // spreads evenly between the same two ends (with all four, the usual places).
    Adapter* host = Adapter::getInstance();
    bool moreShown = MoreManager::isMoreViewOk() || host->offers(msg::out::kOpenMoreGames);
    // The page button and the video-channel banner take turns from one visit to the next.
    bool pageTurn = game->getSocialBtnindex() % 2 != 0;
    bool socialShown =
        host->offers(pageTurn ? msg::out::kOpenSocialPage : msg::out::kOpenVideoChannel);
    // Share and the games-service button are always counted, hence the 2. Centres run from 50 to
    // 440: four buttons stand at 50, 180, 310 and 440, three at 50, 245 and 440, two at the ends.
    int count = 2 + int(moreShown) + int(socialShown), at = 0;
    // Hands out the next place from left to right, so it must be called once for each counted
    // button and in the order they stand on the bar. The test on count keeps a single button from
    // dividing by zero.
    auto nextX = [&] {
        return count > 1 ? 50.0f + 390.0f * float(at++) / float(count - 1) : 240.0f;
    };
    // The two ends are the centres of the narrow end buttons; a wider one that lands on an
    // end (Share, when More is left out) moves in until it lies whole on the picture.
    auto onBar = [](eng::Sprite* button) {
        if (!button) return button;
        constexpr float kEdge = 2.0f, kWidth = 480.0f;
        // With a button 120 wide, half is 60, so a centre of 50 moves in to 62 and one of 440 back
        // to 418. std::clamp needs its lower bound not above the upper one, which limits a button
        // here to a width of 476.
        float half = button->getContentSize().width * button->getScaleX() / 2.0f;
        float x = std::clamp(button->getPositionX(), half + kEdge, kWidth - half - kEdge);
        button->setPosition(x, button->getPositionY());
        return button;
    };
    if (moreShown) onBar(addFileButton("more/more_480.png", {nextX(), 30}, kMoreGames));
    onBar(addButton("btn_share.png", {nextX(), 30}, kShare));
    if (socialShown) {
        if (pageTurn)
            onBar(addButton("btn_face.png", {nextX(), 30}, kSocialPage));
        else
            onBar(addFileButton("res/etc/youtube_480x800.webp", {nextX(), 30}, kVideoChannel));
    }
    if (eng::Sprite* control = onBar(addButton("btn_control.png", {nextX(), 30}, kGamesService)))
        control->setTag(kGamesService);
    // Moves the turn on even when the link was left out, so a link the host cannot follow does not
    // hold up the other one.
    game->increateSocialBtnIndex();

    // The flags it watches change only through host work and taps, which bring frames.
    scheduleUpdateWithoutIdlePoll();
    SoundManager::Instance()->playBgm(BGM_LIST::TITLE);
    Adapter::getInstance()->send(msg::out::kShowBanner);
    settleAbandonedMatch();
    schedule([this](float dt) { checkTouchRestore(dt); }, kTouchRestoreSeconds, kTouchRestoreTimer);
    return true;
}

void MainLayer::createCrossBanner() {
    // Leads where the more-games button does: not there when that leads nowhere.
    if (!MoreManager::isMoreViewOk() && !Adapter::getInstance()->offers(msg::out::kOpenMoreGames))
        return;
    // The name is kept in a member because the click event in callback_btn() sends it again. At
    // most 127 characters fit; with "more/" in front that is 132, well inside path.
    std::snprintf(crossBannerName_, sizeof crossBannerName_, "%s", kCrossBannerImage);
    char path[160];
    std::snprintf(path, sizeof path, "more/%s", crossBannerName_);
    if (eng::Sprite* banner = eng::Sprite::create(path)) {
        banner->setPosition(240, 120);
        captions::dress(banner, path);
        // The banner is a direct child of the layer, so its tag must stay outside the popup range,
        // or hasPopup() would report an open popup for the whole visit.
        addChild(banner, 10, kCrossBannerTag);
        _touchObjects[banner] = kCrossBanner;
    }
    sendEvent("DOVEDAZIZAZE", "VIEW", crossBannerName_);
}

void MainLayer::settleAbandonedMatch() {
    // The away flag is set when a match really starts and cleared by its result; still set
    // here, the player left the match some other way.
    PlayerInfo* player = PlayerInfo::getInstance();
    if (!player->isAFK()) return;
    player->setLoseCount(player->getLoseCount() + 1);
    // Clearing the flag is what limits the penalty to one: a count of 4 becomes 5, and the next
    // visit returns at the test above.
    player->setAFK(false);
}

void MainLayer::onEnter() {
    touchEnabled_ = true;
    CsLayer::onEnter();
    addInputListeners(kKeysAtSceneGraphPriority);
    // Runs on every entry, not once in init(), and after the base layer has entered.
    checkAttendance();
    addProgressNotice(this, "PROGRESS_NOT_KEPT", 52, 50);
}

void MainLayer::onExit() {
    touchEnabled_ = false;
    CsLayer::onExit();
}

void MainLayer::checkAttendance() {
    if (Attendance::check(*PlayerInfo::getInstance()) != Attendance::Outcome::NewDay) return;
    if (AttendancePopup* popup = AttendancePopup::create()) openPopup(popup, AttendancePopup::kTag);
}

// Looks at direct children only, so a popup has to be added through openPopup(), or with a popup
// tag on this layer, to be noticed.
bool MainLayer::hasPopup() const {
    for (const eng::Node* child : getChildren())
        if (popup_tag::isPopupTag(child->getTag())) return true;
    return false;
}

void MainLayer::restoreTouch() {
    // The request is dropped even when touch is already on; left set, it would bring update() back
    // here on each frame.
    GameManager::getInstance()->setNeedTouchRestore(false);
    if (touchEnabled_) return;
    setTouchListenerEnabled(true);
    touchEnabled_ = true;
}

void MainLayer::update(float) {
    // Acts on changes, not on the state: signing in sends once, and signing out arms the next
    // send.
    bool signedIn = GameManager::getInstance()->isGoogleSingIn();
    if (signedIn_ && !signedIn) {
        signedIn_ = false;
    } else if (!signedIn_ && signedIn) {
        // Once per signed-in period on this screen: what was earned offline reaches the service.
        PlayerInfo::getInstance()->sendAchievement();
        signedIn_ = true;
    }
    // While a popup is open the request stays set, so it is served on the first update after the
    // popup has gone.
    if (GameManager::getInstance()->isNeedTouchRestore() && !hasPopup()) restoreTouch();
}

void MainLayer::checkTouchRestore(float) {
    // Unlike update(), this does not ask whether the host requested a restore, so touch that is
    // off for another reason also comes back at the next ten-second tick.
    if (!hasPopup()) restoreTouch();
}

bool MainLayer::onTouchBegan(eng::Touch* touch, eng::Event* event) {
    CsLayer::onTouchBegan(touch, event);
    // Claims the touch whatever the base layer answers, so the later moves and the end of it are
    // delivered here too.
    return true;
}

void MainLayer::onTouchMoved(eng::Touch* touch, eng::Event* event) {
    CsLayer::onTouchMoved(touch, event);
}

void MainLayer::onTouchEnded(eng::Touch* touch, eng::Event* event) {
    CsLayer::onTouchEnded(touch, event);
}

void MainLayer::onTouchCancelled(eng::Touch* touch, eng::Event* event) {
    CsLayer::onTouchCancelled(touch, event);
}

void MainLayer::onKeyPressed(eng::KeyCode, eng::Event*) {}

void MainLayer::onKeyReleased(eng::KeyCode key, eng::Event*) {
    // An open popup hears the back key itself.
    if (key != eng::KeyCode::Back || hasPopup()) return;
    callback_btn(kBack);
}

void MainLayer::openPopup(eng::Node* popup, int tag) {
    // Accepts null, so callers can pass the result of create() directly. The tag is what
    // hasPopup() recognises later.
    if (popup) addChild(popup, kPopupZOrder, tag);
}

void MainLayer::startMode(int mode, const char* label) {
    sendMenuEvent(label);
    GameManager* game = GameManager::getInstance();
    // The mode must be set before gotoStageScene(): StageScene's constructor reads it to choose
    // the stage count and the cleared level.
    game->setGameMode(mode);
    game->setNetwork(false);
    gotoStageScene();
}

void MainLayer::gotoStageScene() {
    // If the scene cannot be made, the player simply stays on the menu.
    if (eng::Scene* stages = StageScene::scene())
        eng::Director::getInstance()->replaceScene(stages);
}

void MainLayer::moreGames() {
    // The same test decides in init() and createCrossBanner() whether the entrances are shown, so
    // the three must change together.
    if (MoreManager::isMoreViewOk()) {
        if (eng::Scene* more = MoreScene::createScene())
            eng::Director::getInstance()->replaceScene(more);
    } else {
        Adapter::getInstance()->send(msg::out::kOpenMoreGames);
    }
}

void MainLayer::callback_btn(int id) {
    SoundManager::Instance()->playSound(SOUND_LIST::BUTTON);
    Adapter* host = Adapter::getInstance();
    bool signedIn = GameManager::getInstance()->isGoogleSingIn();
    switch (id) {
        case kBack:
            if (ChoicePopup* dialog = ChoicePopup::create()) {
                dialog->setType(ChoicePopup::POPUP_QUIT_APP);
                openPopup(dialog, kQuitDialogTag);
            }
            break;
        case kOptions:
            openPopup(SettingPopup::create(), SettingPopup::kTag);
            break;
        case kAchievements:
            sendMenuEvent("MAIN_ACHIEVEMENTS");
            // Without a sign-in the tap asks the host for one instead of opening the screen;
            // leaderboards work alike.
            host->send(signedIn ? msg::out::kShowAchievements : msg::out::kSignIn);
            break;
        case kLeaderboards:
            sendMenuEvent("MAIN_LEADERBOARDS");
            host->send(signedIn ? msg::out::kShowLeaderboards : msg::out::kSignIn);
            break;
        case kCrossBanner:
            sendEvent("CROSSIMAGE", "CLICK", crossBannerName_);
            moreGames();
            break;
        case kMoreGames:
            sendMenuEvent("MAIN_CALLSHOP");
            moreGames();
            break;
        case kShare:
            sendMenuEvent("SHARED");
            host->send(msg::out::kShare);
            break;
        case kSocialPage:
            sendMenuEvent("FACEBOOK");
            host->send(msg::out::kOpenSocialPage);
            break;
        case kVideoChannel:
            host->send(msg::out::kOpenVideoChannel);
            break;
        case kGamesService:
            sendMenuEvent("GOOGLEGAME");
            openPopup(GPlusPopup::create(), GPlusPopup::kTag);
            break;
        default:
            // The range test guards the table index as well: an id that belongs to no button, such
            // as 10, does nothing beyond the sound.
            if (id >= kFirstMode && id <= kLastMode)
                startMode(id - kFirstMode, kModeButtons[id - kFirstMode].label);
            break;
    }
}

}  // namespace tc
