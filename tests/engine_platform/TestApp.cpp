/*
 * Gives the platform tests a working app whose every callback leaves a trace. The delegate counts
 * each call and then does the real work: it sets the context attributes, and at launch finds or
 * creates the view, fixes the design resolution and runs a scene. Going to the background and
 * coming back stop and start the director's animation. The layer registers its listeners in init,
 * and their callbacks append to its public vectors, which tests read afterwards.
 */
#include "TestApp.h"

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerKeyboard.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"

namespace eng::test {

void RecordingDelegate::initContextAttributes() {
    ++attributeCalls;
    ContextAttributes attrs;
    attrs.multisampleCount = 0;
    View::setContextAttributes(attrs);
}

bool RecordingDelegate::applicationDidFinishLaunching() {
    ++launchCalls;
    Director* director = Director::getInstance();
    // A view that is already set is kept, so a test can install its own before launching.
    if (!director->getView()) {
        View* view = View::create("tilecrafter");
        if (!view) return false;
        director->setView(view);
    }
    director->getView()->setDesignResolutionSize(480, 800, ResolutionPolicy::ExactFit);
    director->setAnimationInterval(1.0 / 60.0);
    director->runWithScene(firstScene ? firstScene : Scene::create());
    // Returned only after the view and scene are in place, so a launch told to report false has
    // still set everything up.
    return launchResult;
}

void RecordingDelegate::applicationDidEnterBackground() {
    ++backgroundCalls;
    Director::getInstance()->stopAnimation();
}

void RecordingDelegate::applicationWillEnterForeground() {
    ++foregroundCalls;
    Director::getInstance()->startAnimation();
}

void RecordingDelegate::applicationScreenSizeChanged(int width, int height) {
    // Recorded before the early return, so a change counts even when it is not followed or there
    // is no view.
    sizeChanges.emplace_back(width, height);
    View* view = Director::getInstance()->getView();
    if (!followSize || !view) return;
    view->setFrameSize(float(width), float(height));
    view->setDesignResolutionSize(480, 800, ResolutionPolicy::ExactFit);
}

RecordingLayer* RecordingLayer::create() {
    return createAutoreleased<RecordingLayer>();
}

bool RecordingLayer::init() {
    if (!Layer::init()) return false;
    auto* touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [this](Touch* t, Event*) {
        touches.push_back({TouchPhase::Began, t->getId(), t->getLocation()});
        // Returning true claims the touch; otherwise its later moves and its end would not be
        // delivered here.
        return true;
    };
    touch->onTouchMoved = [this](Touch* t, Event*) {
        touches.push_back({TouchPhase::Moved, t->getId(), t->getLocation()});
    };
    touch->onTouchEnded = [this](Touch* t, Event*) {
        touches.push_back({TouchPhase::Ended, t->getId(), t->getLocation()});
    };
    touch->onTouchCancelled = [this](Touch* t, Event*) {
        touches.push_back({TouchPhase::Cancelled, t->getId(), t->getLocation()});
    };
    auto* key = EventListenerKeyboard::create();
    key->onKeyPressed = [this](KeyCode k, Event*) { keys.emplace_back(k, true); };
    key->onKeyReleased = [this](KeyCode k, Event*) { keys.emplace_back(k, false); };
    EventDispatcher* events = Director::getInstance()->getEventDispatcher();
    // The callbacks hold a bare pointer to this layer, so the listeners are registered against it
    // and must not fire once it is gone.
    events->addEventListenerWithSceneGraphPriority(touch, this);
    events->addEventListenerWithSceneGraphPriority(key, this);
    return true;
}

}  // namespace eng::test
