// What the network match has to tell the player (nobody waiting at the address, that player
// busy, the invitation given up), shown as a line across the top of whatever screen is
// running, above its popups; the line goes when the notice does. The program refreshes it
// once a frame; the screens know nothing of it.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Label.h"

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

    // Puts the current notice on the running scene (again, after a scene change).
    void refresh();
    // The text on screen now (empty: none).
    const std::string& shown() const { return text_; }

    static constexpr int kZOrder = 10000;

private:
    Source source_;
    eng::RefPtr<eng::Label> label_;
    std::string text_;
    int serial_ = -1;
};

}  // namespace app
