// A button node of the second button kit: a normal look, an optional pressed look and a
// callback. SBLayer and SBPopup find the button under the finger, show its pressed look and
// run its callback on release. The cross-promotion screen is built on it.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/Node.h"
#include "game/ui/PressLook.h"

namespace eng {
class Action;
}

namespace tc {

// Button identities; each screen defines its own values. 1 is the back key, reported with
// no button.
enum TAG_BTN : int { TAG_BTN_BACK = 1 };

class Button : public eng::Node {
public:
    using Callback = std::function<void(Button*)>;
    // A look's child with this tag keeps its opacity while pressed.
    static constexpr int kKeepOpacityTag = press_look::kKeepLookTag;

    // Looks made from image files (not atlas frames); an empty pressed name means none.
    // Null when the normal look is missing or cannot be made.
    static Button* create(const std::string& normalFile, const Callback& callback);
    static Button* create(const std::string& normalFile, const std::string& clickFile,
                          const Callback& callback);
    static Button* create(eng::Node* normal, const Callback& callback);
    static Button* create(eng::Node* normal, eng::Node* click, const Callback& callback);

    bool initWithFile(const std::string& normalFile, const std::string& clickFile,
                      const Callback& callback);
    bool initWithNode(eng::Node* normal, eng::Node* click, const Callback& callback);

    // Shows the pressed or the released look. Without a pressed node the normal node and its
    // children fade by their tags: untagged ones to 130, tagged 0..255 to 0 (and back to the
    // tag's value), tagged 999 not at all.
    void setClick(bool pressed);
    void setSprite(const std::string& normalFile, const std::string& clickFile);
    void setButtonAction(eng::Action* normalAction, eng::Action* clickAction);
    // Exchanges the two looks (only when both exist).
    void swapButton();
    // The normal look's bounding box in world coordinates.
    eng::Rect getRect() const;
    eng::Node* getNormal() const { return normal_; }
    eng::Node* getClick() const { return click_; }
    void callback();

protected:
    Button() = default;

private:
    void setLooks(eng::Node* normal, eng::Node* click);

    Callback callback_;
    eng::Node* normal_ = nullptr;
    eng::Node* click_ = nullptr;
};

}  // namespace tc
