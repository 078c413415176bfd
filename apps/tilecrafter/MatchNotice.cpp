#include "MatchNotice.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "host/desktop/MatchLink.h"

namespace app {

namespace {

constexpr float kFontSize = 18;
constexpr float kWidth = 460;

}  // namespace

MatchNotice::MatchNotice(const host::MatchLink& link)
    : source_([&link](int* serial) { return link.notice(serial); }) {}

MatchNotice::~MatchNotice() {
    if (label_) label_->removeFromParent();
}

void MatchNotice::refresh() {
    int serial = 0;
    std::string text = source_(&serial);
    if (serial != serial_) {
        serial_ = serial;
        text_ = text;
        if (label_) label_->setString(text_);
    }
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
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
    if (label_->getParent() != scene) {
        label_->removeFromParent();
        scene->addChild(label_.get(), kZOrder);
    }
}

}  // namespace app
