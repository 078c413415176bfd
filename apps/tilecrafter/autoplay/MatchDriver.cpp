#include "MatchDriver.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "game/bridge/PopupTags.h"
#include "game/consent/AgreeLayer.h"
#include "game/match/GameManager.h"
#include "game/puzzle/PuzzleView.h"

using tc::PuzzleView;

namespace autoplay {

namespace {

constexpr int kInvitationTag = tc::popup_tag::kInvitation;
const eng::Vec2 kInvitationYes{320, 80};

const PuzzleView* matchScreen(const eng::Scene* scene) {
    if (!scene) return nullptr;
    for (eng::Node* child : scene->getChildren())
        if (auto* gs = dynamic_cast<const PuzzleView*>(child); gs && gs->isMatch()) return gs;
    return nullptr;
}

}  // namespace

bool MatchDriver::recognises(const eng::Scene* scene) const {
    if (!scene) return false;
    for (eng::Node* child : scene->getChildren())
        if (dynamic_cast<tc::AgreeLayer*>(child)) return false;
    return true;
}

void MatchDriver::onScreenShown(Context& ctx) {
    if (matchScreen(ctx.scene())) rounds_.onScreenShown(ctx);
}

void MatchDriver::plan(Context& ctx) {
    if (ctx.now() > kGiveUpAfter) return ctx.fail("no match result came");
    eng::Scene* scene = ctx.scene();
    const PuzzleView* gs = matchScreen(scene);
    if (!gs) {
        // On the menu (or still the logo): the invitation is the only thing to answer.
        if (scene && scene->getChildByTag(kInvitationTag)) {
            if (++answers_ > 5) return ctx.fail("the invitation dialog does not take the yes");
            ctx.screenshot("invitation");
            ctx.tap(kInvitationYes);
            ctx.wait(1.0);
            return;
        }
        ctx.wait(0.25);
        return;
    }
    if (gs->popup(tc::popup_tag::kResult)) {
        if (!reported_) {
            reported_ = true;
            // The outcome as the result popup shows it.
            ctx.report(tc::GameManager::getInstance()->isWin() ? "match won" : "match lost");
            ctx.screenshot("match-result");
            ctx.wait(0.5);
            return;
        }
        return ctx.finish();
    }
    // The versus screen holds the round back; a full board waits for the screen's next
    // clear check, which starts the next round.
    if (gs->popup(tc::popup_tag::kVersus) || gs->isBoardComplete() || gs->usedSlots() == 0) {
        ctx.wait(0.2);
        return;
    }
    rounds_.plan(ctx);
}

}  // namespace autoplay
