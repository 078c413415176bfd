/*
 * Keeps a line of text and an optional Cancel button on the running scene by checking both again
 * at each refresh. refresh() reads the notice, lets refreshCancel() settle the button, then
 * creates, moves or removes the label. The label is made once and carried from scene to scene,
 * while the button is rebuilt for each scene along with its touch listener. The callbacks given to
 * offerCancel() decide when the button may show and what a tap does.
 */
#include "MatchNotice.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/ui/Captions.h"
#include "host/desktop/MatchLink.h"

namespace app {

namespace {

constexpr float kFontSize = 18;
constexpr float kWidth = 460;
// The versus screen's own Cancel picture, under the notice's line (one or two lines of text).
constexpr const char* kCancelPicture = "multi_cancel.png";
const eng::Vec2 kCancelAt{240, 712};
// The touch kit's press feedback.
constexpr std::uint8_t kPressedOpacity = 100;

// The bounding box is in the parent's coordinates, so the parent's transform, not the node's own,
// takes it to the world space of the touch. A node that is hidden or has no parent holds nothing.
bool holds(const eng::Node* node, const eng::Touch* touch) {
    const eng::Node* parent = node->getParent();
    if (!parent || !node->isVisible()) return false;
    return parent->getNodeToWorldTransform()
        .applyToRect(node->getBoundingBox())
        .containsPoint(touch->getLocation());
}

}  // namespace

// The link is captured by reference and must outlive this notice.
MatchNotice::MatchNotice(const host::MatchLink& link)
    : source_([&link](int* serial) { return link.notice(serial); }) {}

MatchNotice::~MatchNotice() {
    if (label_) label_->removeFromParent();
    dropCancelButton();
}

void MatchNotice::offerCancel(std::function<bool()> offered, std::function<void()> cancel) {
    cancelOffered_ = std::move(offered);
    cancel_ = std::move(cancel);
}

bool MatchNotice::makeCancelButton() {
    eng::Sprite* button = eng::Sprite::createWithSpriteFrameName(kCancelPicture);
    if (!button) return false;
    button->setPosition(kCancelAt);
    tc::captions::dress(button, kCancelPicture);
    // Above every screen and popup: a tap that begins on the button is its own.
    eng::EventListenerTouchOneByOne* touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    // Returning false leaves a touch outside the button to the screens below; true claims its
    // later events for this listener.
    touches->onTouchBegan = [button](eng::Touch* touch, eng::Event*) {
        if (!holds(button, touch)) return false;
        button->setOpacity(kPressedOpacity);
        return true;
    };
    touches->onTouchEnded = [this, button](eng::Touch* touch, eng::Event*) {
        button->setOpacity(255);
        // Tested again at the end, so sliding off the button before letting go does not call
        // cancel_.
        if (holds(button, touch) && cancel_) cancel_();
    };
    touches->onTouchCancelled = [button](eng::Touch*, eng::Event*) { button->setOpacity(255); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        touches, button);
    cancelButton_ = button;
    return true;
}

void MatchNotice::dropCancelButton() {
    if (!cancelButton_) return;
    // Its listener calls back into this notice.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(
        cancelButton_.get());
    cancelButton_->removeFromParent();
    cancelButton_ = nullptr;
}

void MatchNotice::refreshCancel(eng::Scene* scene) {
    bool offered = scene && !text_.empty() && cancelOffered_ && cancelOffered_();
    // A scene that goes takes its nodes' listeners with it: each scene gets a button of its
    // own.
    if (!offered || (cancelButton_ && cancelButton_->getParent() != scene)) dropCancelButton();
    // If the picture is not found, the next refresh tries again.
    if (!offered || cancelButton_ || !makeCancelButton()) return;
    scene->addChild(cancelButton_.get(), kZOrder);
}

void MatchNotice::refresh() {
    int serial = 0;
    std::string text = source_(&serial);
    // The serial, not the text, marks a new notice, so a source must change it along with the
    // text. serial_ starts at -1, so a first serial of 0 is already taken as new.
    if (serial != serial_) {
        serial_ = serial;
        text_ = text;
        if (label_) label_->setString(text_);
    }
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    refreshCancel(scene);
    if (text_.empty() || !scene) {
        if (label_) label_->removeFromParent();
        return;
    }
    if (!label_) {
        label_ = eng::Label::createWithSystemFont(text_, "", kFontSize, {kWidth, 0},
                                                  eng::TextHAlignment::Center);
        if (!label_) return;
        label_->setColor(eng::Color3B{255, 230, 120});
        label_->setPosition({240, 770});
    }
    // A node has one parent at a time, so the label leaves the old scene before joining the new
    // one; label_ keeps it alive in between.
    if (label_->getParent() != scene) {
        label_->removeFromParent();
        scene->addChild(label_.get(), kZOrder);
    }
}

}  // namespace app
