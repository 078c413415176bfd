// What the network match has to tell the player (nobody waiting at the address, that player
// busy, the invitation given up), shown as a line across the top of whatever screen is
// running, above its popups; the line goes when the notice does. While the wait can be given
// up, a Cancel button sits under the line, for players with no keyboard (a phone's
// browser). The program refreshes it once a frame; the screens know nothing of it.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace eng {
class Scene;
}
namespace host {
class MatchLink;
}

namespace app {

class MatchNotice {
public:
    // The current notice and how many there were so far.
    using Source = std::function<std::string(int* serial)>;
    explicit MatchNotice(const host::MatchLink& link);
    explicit MatchNotice(Source source) : source_(std::move(source)) {}
    ~MatchNotice();
    MatchNotice(const MatchNotice&) = delete;
    MatchNotice& operator=(const MatchNotice&) = delete;

    // Shows the Cancel button while `offered` says the wait can be given up; a tap on it
    // calls `cancel`.
    void offerCancel(std::function<bool()> offered, std::function<void()> cancel);

    // Puts the current notice on the running scene (again, after a scene change).
    void refresh();
    // The text on screen now (empty: none).
    const std::string& shown() const { return text_; }
    // The Cancel button while it is shown, else null.
    const eng::Node* cancelButton() const { return cancelButton_.get(); }

    static constexpr int kZOrder = 10000;

private:
    void refreshCancel(eng::Scene* scene);
    bool makeCancelButton();
    void dropCancelButton();

    Source source_;
    std::function<bool()> cancelOffered_;
    std::function<void()> cancel_;
    eng::RefPtr<eng::Label> label_;
    eng::RefPtr<eng::Sprite> cancelButton_;
    std::string text_;
    int serial_ = -1;
};

}  // namespace app
