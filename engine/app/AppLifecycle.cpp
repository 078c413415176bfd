#include "engine/app/AppLifecycle.h"

#include <cmath>

#include "engine/app/Application.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace eng {

void AppLifecycle::prepareSurface() {
    delegate_.initContextAttributes();
}

bool AppLifecycle::launch() {
    if (launched_) return launchOk_;
    launched_ = true;
    launchOk_ = delegate_.applicationDidFinishLaunching();
    return launchOk_;
}

void AppLifecycle::enterBackground() {
    if (!launchOk_ || background_) return;
    background_ = true;
    // A finger that is down when the app leaves the screen never sees its end; the game must
    // not keep dragging a piece nobody holds.
    Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    delegate_.applicationDidEnterBackground();
}

void AppLifecycle::enterForeground() {
    if (!launchOk_ || !background_) return;
    background_ = false;
    delegate_.applicationWillEnterForeground();
}

void AppLifecycle::screenSizeChanged(int width, int height) {
    if (!launchOk_ || width <= 0 || height <= 0) return;
    delegate_.applicationScreenSizeChanged(width, height);
}

float AppLifecycle::clampFrameStep(double elapsedSeconds) {
    if (!(elapsedSeconds > 0)) return 0.0f;  // also catches NaN
    return static_cast<float>(std::fmin(elapsedSeconds, kMaxFrameStep));
}

}  // namespace eng
