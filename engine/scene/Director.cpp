// The frame step and scene replacement.
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/action/ActionManager.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/render/View.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"

namespace eng {

namespace {
constexpr Size kDefaultWinSize{480, 800};
}

Director* Director::getInstance() {
    // Never destroyed: nodes released during static teardown still reach its managers.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      events_(std::make_unique<EventDispatcher>()),
      renderer_(std::make_unique<Renderer>()) {}

Director::~Director() = default;

void Director::setView(View* view) {
    view_ = view;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_ || next_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    scene->onEnter();
    if (running_.get() == scene) scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    // A later request in the same frame wins; the earlier scene never enters.
    next_ = scene;
}

void Director::applyPendingScene() {
    if (!next_) return;
    RefPtr<Scene> incoming = std::move(next_);
    next_.reset();
    if (incoming.get() == running_.get()) return;
    if (running_) {
        RefPtr<Scene> old = std::move(running_);
        running_.reset();
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }  // `old` is released here, before the new scene enters
    running_ = incoming;
    incoming->onEnter();
    if (running_.get() == incoming.get()) incoming->onEnterTransitionDidFinish();
}

void Director::mainLoop(float dt) {
    if (!animating_) return;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    ++frames_;
    stepped_ += dt;
    frameWanted_ = false;

    scheduler_->runFunctionsQueuedForMainThread();
    applyPendingScene();
    scheduler_->update(dt);
    actions_->update(dt);

    renderer_->beginFrame(clear_);
    if (running_) running_->visit(*renderer_, AffineTransform::identity(), 255, Color3B::white());
    lastDrawn_ = false;
    if (device_) {
        if (device_ != lastDevice_) renderer_->forgetLastSubmitted();
        // A frame that changed only in places (the title's shine, a blinking glow) redraws
        // only there, on a device that keeps the picture; the rest of it stays as it was.
        Rect changed;
        const bool known = drawOnlyWhenChanged_ && !redraw_ && renderer_->changedArea(changed);
        if (!known || changed.size.width > 0) {
            renderer_->endFrame(*device_, known ? &changed : nullptr);
            lastDrawn_ = true;
            ++drawn_;
            redraw_ = false;
            lastDevice_ = device_;
        }
    }

    AutoreleasePool::instance().drain();
}

void Director::setDrawOnlyWhenChanged(bool on) {
    drawOnlyWhenChanged_ = on;
    renderer_->setTrackChanges(on);
}

double Director::secondsUntilNextFrame() const {
    if (!drawOnlyWhenChanged_ || !device_ || lastDrawn_ || redraw_ || frameWanted_ || next_ ||
        scheduler_->hasFunctionsQueuedForMainThread())
        return 0;
    double wait = std::min(scheduler_->secondsUntilNextTimer(), actions_->secondsUntilChange());
    if (scheduler_->hasPolledUpdates()) wait = std::min(wait, kIdlePollSeconds);
    return wait;
}

Size Director::getWinSize() const {
    return view_ ? view_->getDesignResolutionSize() : kDefaultWinSize;
}

Size Director::getVisibleSize() const {
    return view_ ? view_->getVisibleSize() : kDefaultWinSize;
}

Vec2 Director::getVisibleOrigin() const {
    return view_ ? view_->getVisibleOrigin() : Vec2(0, 0);
}

void Director::reset() {
    next_.reset();
    if (running_) {
        RefPtr<Scene> old = std::move(running_);
        running_.reset();
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    // A leave hook may have asked for the next screen; a reset engine runs none.
    next_.reset();
    events_->removeAllEventListeners();
    actions_->removeAllActions();
    scheduler_->unscheduleAll();
    scheduler_->clearFunctionsQueuedForMainThread();
    // The last draw list may point at textures that are about to go.
    renderer_->beginFrame(Color4B{0, 0, 0, 255});
    view_.reset();
    device_ = nullptr;
    interval_ = 1.0 / 60.0;
    displayStats_ = false;
    animating_ = true;
    ending_ = false;
    setDrawOnlyWhenChanged(false);
    redraw_ = false;
    frameWanted_ = false;
    lastDrawn_ = false;
    lastDevice_ = nullptr;
    drawn_ = 0;
    frames_ = 0;
    stepped_ = 0;
    clear_ = Color4B{0, 0, 0, 255};
    AutoreleasePool::instance().drain();
}

}  // namespace eng
