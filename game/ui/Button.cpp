/*
 * Builds buttons from image files or ready-made nodes and switches them between a released and a
 * pressed look. Each create overload ends in initWithNode, which stores the callback and passes
 * the looks to setLooks; setSprite reuses that step to replace them later. Both looks are children
 * of the button, and setClick, swapButton and getRect work through the two pointers to them.
 */
#include "game/ui/Button.h"

#include "engine/action/Action.h"
#include "engine/scene/Sprite.h"

namespace tc {

namespace {

constexpr std::uint8_t kPressedUntagged = 130;

eng::Node* spriteFromFile(const std::string& file) {
    return file.empty() ? nullptr : eng::Sprite::create(file);
}

// The tag doubles as the opacity to return to: a part tagged 200 drops to 0 when pressed and comes
// back at 200. An untagged part goes to 130 and back to 255, whatever opacity it had before.
void fadeForPress(eng::Node* node, bool pressed) {
    int tag = node->getTag();
    if (press_look::keepsItsLook(node)) return;
    if (pressed)
        node->setOpacity(tag < 0 ? kPressedUntagged : 0);
    else
        node->setOpacity(tag < 0 ? 255 : static_cast<std::uint8_t>(tag & 0xFF));
}

}  // namespace

Button* Button::create(const std::string& normalFile, const Callback& callback) {
    return create(normalFile, std::string(), callback);
}

Button* Button::create(const std::string& normalFile, const std::string& clickFile,
                       const Callback& callback) {
    auto* button = new Button();
    if (!button->initWithFile(normalFile, clickFile, callback)) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

Button* Button::create(eng::Node* normal, const Callback& callback) {
    return create(normal, nullptr, callback);
}

Button* Button::create(eng::Node* normal, eng::Node* click, const Callback& callback) {
    auto* button = new Button();
    if (!button->initWithNode(normal, click, callback)) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool Button::initWithFile(const std::string& normalFile, const std::string& clickFile,
                          const Callback& callback) {
    eng::Node* normal = spriteFromFile(normalFile);
    if (!normal) return false;
    // A pressed image that cannot be made does not fail the button: the null look makes setClick
    // fade the normal one instead.
    return initWithNode(normal, spriteFromFile(clickFile), callback);
}

bool Button::initWithNode(eng::Node* normal, eng::Node* click, const Callback& callback) {
    if (!normal || !eng::Node::init()) return false;
    callback_ = callback;
    setLooks(normal, click);
    return true;
}

// Overwrites both pointers without detaching anything, so earlier looks must already be removed,
// as setSprite does.
void Button::setLooks(eng::Node* normal, eng::Node* click) {
    normal_ = normal;
    click_ = click;
    if (normal_) addChild(normal_);
    if (click_) {
        addChild(click_);
        click_->setVisible(false);
    }
}

void Button::setClick(bool pressed) {
    if (click_) {
        click_->setVisible(pressed);
        if (normal_) normal_->setVisible(!pressed);
        return;
    }
    if (!normal_) return;
    press_look::changeWithParts(normal_,
                                [pressed](eng::Node* part) { fadeForPress(part, pressed); });
}

void Button::setSprite(const std::string& normalFile, const std::string& clickFile) {
    if (normal_) removeChild(normal_);
    if (click_) removeChild(click_);
    normal_ = nullptr;
    click_ = nullptr;
    setLooks(spriteFromFile(normalFile), spriteFromFile(clickFile));
}

void Button::setButtonAction(eng::Action* normalAction, eng::Action* clickAction) {
    if (normal_ && normalAction) normal_->runAction(normalAction);
    if (click_ && clickAction) click_->runAction(clickAction);
}

// Visibility and pointers change together, so a released button still shows its normal_ and a
// pressed one its click_.
void Button::swapButton() {
    if (!normal_ || !click_) return;
    normal_->setVisible(!normal_->isVisible());
    click_->setVisible(!click_->isVisible());
    std::swap(normal_, click_);
}

eng::Rect Button::getRect() const {
    if (!normal_) return {};
    // The box is in the button's own coordinates, hence the button's transform, not the look's.
    return getNodeToWorldTransform().applyToRect(normal_->getBoundingBox());
}

void Button::callback() {
    if (callback_) callback_(this);
}

}  // namespace tc
