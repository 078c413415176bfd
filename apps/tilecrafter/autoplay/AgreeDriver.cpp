/*
 * Works through the terms agreement one tap per plan() call, with step_ as the only state kept
 * between calls. The layer and the place of each button are looked up in the scene afresh every
 * time, so no node pointer is held from one call to the next. OK is pressed only after the screen
 * itself reports both ticks, and a missing tick or button ends the run through ctx.fail().
 */
#include "AgreeDriver.h"

#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "game/consent/AgreeLayer.h"

namespace autoplay {

namespace {

const tc::AgreeLayer* agreeLayer(const eng::Scene* scene) {
    if (!scene) return nullptr;
    for (const eng::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<const tc::AgreeLayer*>(child)) return layer;
    return nullptr;
}

// Where the item with `tag` is on the screen: the centre of its box in world units.
bool itemCentre(const eng::Node* root, int tag, eng::Vec2& at) {
    if (!root) return false;
    for (const eng::Node* child : root->getChildren()) {
        if (dynamic_cast<const eng::MenuItem*>(child) && child->getTag() == tag) {
            eng::Rect box = static_cast<const eng::MenuItem*>(child)->rect();
            at = {box.getMidX(), box.getMidY()};
            return true;
        }
        // Depth first, so an item nested inside a menu is found too; `at` stays untouched when
        // nothing matches.
        if (itemCentre(child, tag, at)) return true;
    }
    return false;
}

}  // namespace

bool AgreeDriver::recognises(const eng::Scene* scene) const {
    return agreeLayer(scene) != nullptr;
}

void AgreeDriver::onScreenShown(Context& ctx) {
    step_ = 0;
    ctx.screenshot("terms");
}

void AgreeDriver::plan(Context& ctx) {
    const tc::AgreeLayer* layer = agreeLayer(ctx.scene());
    if (!layer) return;
    static constexpr int kOrder[] = {tc::AgreeLayer::kServiceBox, tc::AgreeLayer::kPrivacyBox,
                                     tc::AgreeLayer::kOk};
    if (step_ >= 3) {
        ctx.wait(0.5);  // OK pressed: the logo screen is on its way
        return;
    }
    // step_ 0 and 1 tick the boxes and 2 presses OK; the guard above keeps the index inside
    // kOrder's three entries.
    int tag = kOrder[step_];
    if (tag == tc::AgreeLayer::kOk && !(layer->isServiceTicked() && layer->isPrivacyTicked())) {
        ctx.fail("the terms screen did not take both ticks");
        return;
    }
    eng::Vec2 at;
    if (!itemCentre(layer, tag, at)) {
        ctx.fail("the terms screen has no button for the next step");
        return;
    }
    if (tag == tc::AgreeLayer::kOk) ctx.screenshot("terms-ticked");
    ctx.tap(at);
    ctx.wait(0.4);
    ++step_;
}

}  // namespace autoplay
