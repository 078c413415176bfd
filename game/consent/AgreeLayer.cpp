/*
 * Builds the terms board and turns taps on its menu into the two ticks, the links and OK. init
 * lays everything out in the board's own coordinates and scales the board as a whole, so no other
 * position depends on the screen size. After that cb_button_touched handles every menu item by its
 * tag, and OK is enabled only while both ticks are set. On OK the agreement is stored through
 * AgreeManager, the host is asked for consent and the intro scene takes over, in that order.
 */
#include "game/consent/AgreeLayer.h"

#include <algorithm>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/AgreeLink.h"
#include "game/consent/AgreeManager.h"
#include "game/ui/ScreenFactory.h"

namespace tc {

namespace {

const eng::Color3B kPressedTint{160, 160, 160};
const eng::Color3B kDisabledTint{120, 120, 120};

// One picture serves all states of a button. A missing file gives null, handed on to the menu item
// as it is.
eng::Sprite* tinted(const char* file, const eng::Color3B& tint) {
    eng::Sprite* sprite = eng::Sprite::create(file);
    if (sprite) sprite->setColor(tint);
    return sprite;
}

}  // namespace

// A layer that fails to build leaves an empty scene; null means that the scene itself could not be
// made.
eng::Scene* AgreeLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (AgreeLayer* layer = create()) scene->addChild(layer);
    return scene;
}

AgreeLayer* AgreeLayer::create() {
    return eng::createAutoreleased<AgreeLayer>();
}

// Fails without a usable board or a menu. Any other missing picture just leaves its part out, so
// okButton_ and the two checks may stay null and are tested before use.
bool AgreeLayer::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    visibleSize_ = director->getVisibleSize();
    visibleOrigin_ = director->getVisibleOrigin();

    board_ = eng::Sprite::create("agree/Board.png");
    if (!board_) return false;  // the loader has said which file is missing
    const eng::Size boardSize = board_->getContentSize();
    const float w = boardSize.width, h = boardSize.height;
    if (!(w > 0) || !(h > 0)) return false;
    board_->setPosition(visibleOrigin_ +
                        eng::Vec2(visibleSize_.width / 2, visibleSize_.height / 2));
    // The smaller ratio keeps the whole board in view: 800 by 600 on a 1280 by 720 screen scales
    // by min(1.6, 1.2) = 1.2, to 960 by 720.
    board_->setScale(std::min(visibleSize_.width / w, visibleSize_.height / h));
    addChild(board_);

    // The message tells of the view buttons only where there are any.
    AgreeManager* manager = AgreeManager::getInstance();
    // is_AgreeSceneView must have run before, since both addresses carry the package name it
    // stores.
    const bool viewShown = AgreeLink::opens(manager->servicePolicyUrl()) ||
                           AgreeLink::opens(manager->personalPolicyUrl());
    if (eng::Sprite* inner =
            eng::Sprite::create(viewShown ? "agree/InBoard.png" : "agree/InBoard_NoView.png")) {
        inner->setAnchorPoint({0.5f, 1.0f});
        inner->setPosition(w / 2, h - 15);
        board_->addChild(inner);
    }
    const float serviceY = h / 2 + 75, privacyY = h / 2 - 15;
    float boxWidth = 0;
    for (auto [file, y] : {std::pair{"agree/CheckButton_Service.png", serviceY},
                           std::pair{"agree/CheckButton_Privacy.png", privacyY}}) {
        if (eng::Sprite* box = eng::Sprite::create(file)) {
            box->setPosition(w / 2, y);
            board_->addChild(box);
            // The widest box sets the edges of both rows: with a board of 800 and a box of 600,
            // tap areas start at 100, checks sit at 130 and links end at 680.
            boxWidth = std::max(boxWidth, box->getContentSize().width);
        }
    }

    auto onTouched = [this](eng::Ref* item) { cb_button_touched(item); };
    std::vector<eng::MenuItem*> items;
    for (auto [tag, y] : {std::pair{kServiceBox, serviceY}, std::pair{kPrivacyBox, privacyY}}) {
        // The boxes are plain sprites, so an item without a picture takes the taps, 200 units wide
        // from the left edge of the box.
        eng::MenuItem* area = eng::MenuItem::create(onTouched);
        area->setContentSize({200, 70});
        area->setAnchorPoint({0.0f, 0.5f});
        area->setPosition((w - boxWidth) / 2, y);
        area->setTag(tag);
        items.push_back(area);
    }
    for (auto [tag, y] : {std::pair{kServiceLink, serviceY}, std::pair{kPrivacyLink, privacyY}}) {
        // A page the host cannot open gets no button; the box and its tick stay as they are.
        if (!AgreeLink::opens(tag == kServiceLink ? manager->servicePolicyUrl()
                                                  : manager->personalPolicyUrl()))
            continue;
        eng::Sprite* normal = eng::Sprite::create("agree/LinkButton.png");
        if (!normal) continue;
        eng::MenuItemSprite* link = eng::MenuItemSprite::create(
            normal, tinted("agree/LinkButton.png", kPressedTint), onTouched);
        link->setAnchorPoint({1.0f, 0.5f});
        link->setPosition((w + boxWidth) / 2 - 20, y);
        link->setTag(tag);
        items.push_back(link);
    }
    if (eng::Sprite* normal = eng::Sprite::create("agree/OkButton.png")) {
        okButton_ =
            eng::MenuItemSprite::create(normal, tinted("agree/OkButton.png", kPressedTint),
                                        tinted("agree/OkButton.png", kDisabledTint), onTouched);
        okButton_->setAnchorPoint({0.5f, 0.0f});
        okButton_->setPosition(w / 2, 10);
        okButton_->setTag(kOk);
        okButton_->setEnabled(false);
        items.push_back(okButton_);
    }
    eng::Menu* menu = eng::Menu::createWithArray(items);
    if (!menu) return false;
    // At the origin the menu shares the board's coordinates, in which its items were placed.
    menu->setPosition(0, 0);
    board_->addChild(menu);

    eng::Sprite** checks[] = {&serviceCheck_, &privacyCheck_};
    const float checkYs[] = {serviceY, privacyY};
    for (int i = 0; i < 2; ++i) {
        *checks[i] = eng::Sprite::create("agree/Check.png");
        if (!*checks[i]) continue;
        (*checks[i])->setPosition((w - boxWidth) / 2 + 30, checkYs[i]);
        (*checks[i])->setVisible(false);
        board_->addChild(*checks[i]);
    }

    keyListener_ = eng::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](eng::KeyCode key, eng::Event*) {
        if (key != eng::KeyCode::Back) return;
        // Removed first, so that another back key does not ask the director to end again.
        removeKeyListener();
        eng::Director::getInstance()->end();
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keyListener_, this);
    return true;
}

void AgreeLayer::onExit() {
    removeKeyListener();
    eng::Layer::onExit();
}

// Called by OK, the back key and onExit, whichever comes first; the cleared pointer makes later
// calls return at once.
void AgreeLayer::removeKeyListener() {
    if (!keyListener_) return;
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keyListener_);
    keyListener_ = nullptr;
}

void AgreeLayer::cb_button_touched(eng::Ref* item) {
    auto* node = dynamic_cast<eng::Node*>(item);
    // agreed_ is never cleared, so after OK this screen ignores its boxes and links as well.
    if (!node || agreed_) return;
    switch (node->getTag()) {
        case kServiceBox:
        case kPrivacyBox: {
            bool service = node->getTag() == kServiceBox;
            bool& ticked = service ? serviceTicked_ : privacyTicked_;
            ticked = !ticked;
            if (eng::Sprite* check = service ? serviceCheck_ : privacyCheck_)
                check->setVisible(ticked);
            // Worked out anew on each tap: unticking either box after both were set disables OK
            // again.
            if (okButton_) okButton_->setEnabled(serviceTicked_ && privacyTicked_);
            break;
        }
        case kServiceLink:
            AgreeManager::getInstance()->click_service_policy();
            break;
        case kPrivacyLink:
            AgreeManager::getInstance()->click_personal_policy();
            break;
        case kOk:
            // Once: a second tap while the scene changes must not save or ask again.
            agreed_ = true;
            if (keyListener_) keyListener_->setEnabled(false);
            if (okButton_) okButton_->setEnabled(false);
            removeKeyListener();
            // Saved and flushed before the consent request and the scene change, so an exit during
            // either keeps the agreement.
            AgreeManager::getInstance()->cdn_data_save();
            Adapter::getInstance()->ump_consentRequest();
            eng::Director::getInstance()->replaceScene(screens::intro());
            break;
        default:
            break;
    }
}

}  // namespace tc
