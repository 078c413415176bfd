// The headless platform: an SDL software renderer on a plain surface, stepped by a virtual
// clock. Nothing here waits on real time, so a test that runs for "ten seconds" takes as long
// as ten seconds of frames take to compute.
#include "platform/headless/HeadlessPlatform.h"

#include <SDL.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/app/AppLifecycle.h"
#include "engine/app/Application.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/View.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Director.h"
#include "platform/common/PlatformSetup.h"

namespace plat {

using eng::ApplicationDelegate;
using eng::AppLifecycle;
using eng::AutoreleasePool;
using eng::Director;
using eng::KeyCode;
using eng::RenderDevice;
using eng::SdlRenderDevice;
using eng::TouchPhase;
using eng::Vec2;
using eng::View;

namespace {

// Builds a software renderer on an in-memory surface, points the Director at it and lets the
// caller move time by stepping frames. Views asked for through the factory become HeadlessView
// objects that hold a plain pointer to the shared Impl; they report resizes and their own
// destruction to it, and it remakes the surface or forgets them. Input goes straight to the
// Director's dispatcher, while life-cycle calls go through the AppLifecycle that launch() creates
// and do nothing before that. Construct first, check isReady(), then launch, then step; teardown
// has to cut the views and the factory loose before Impl goes.
class HeadlessView;

}  // namespace

struct HeadlessPlatform::Impl {
    HeadlessOptions options;
    std::string error;
    // Remembers whether SDL's video subsystem came up, so the destructor quits it only if this
    // object's start succeeded.
    bool videoUp = false;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderDevice> device;
    std::vector<HeadlessView*> views;  // views made by our factory, still alive
    View* mainView = nullptr;          // the latest, which the device draws for
    std::unique_ptr<AppLifecycle> lifecycle;
    unsigned long long frames = 0;
    double clock = 0;
    std::string writable;
    // True only for a temporary folder made here; a folder named by the caller is never deleted.
    bool ownsWritable = false;

    bool makeSurface(int width, int height);
    void freeSurface();
    void viewResized(View* view, int width, int height);
    void viewGone(HeadlessView* view);
};

namespace {

// The view the app gets headless: its frame is the offscreen surface; when the app sets
// another frame size the surface is remade at that size.
class HeadlessView : public View {
public:
    HeadlessView(const std::string& name, HeadlessPlatform::Impl* owner)
        : View(name), owner_(owner) {}
    ~HeadlessView() override {
        // The owner is null once the platform has detached this view, so a view that outlives the
        // platform does not reach into a freed Impl.
        if (owner_) owner_->viewGone(this);
    }

    void setFrameSize(float width, float height) override {
        // Written as a negated comparison so that NaN is turned away along with sizes below 1.
        if (!(width >= 1) || !(height >= 1)) return;
        View::setFrameSize(width, height);
        // The view keeps the fractional size while the surface needs whole pixels: 480.5 by 800
        // gives a 481 by 800 surface.
        if (owner_) owner_->viewResized(this, int(std::lround(width)), int(std::lround(height)));
    }
    void end() override { Director::getInstance()->end(); }

    void detach() { owner_ = nullptr; }

private:
    HeadlessPlatform::Impl* owner_;
};

}  // namespace

// Replaces surface, renderer and device as one set. On failure all three are left null and the
// reason is in error, which is what isReady() and the output calls rely on.
bool HeadlessPlatform::Impl::makeSurface(int width, int height) {
    freeSurface();
    // RGBA32 means the bytes lie in memory as R, G, B, A on either endianness.
    surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("cannot make a ") + std::to_string(width) + "x" +
                std::to_string(height) + " surface: " + SDL_GetError();
        return false;
    }
    renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        error = std::string("no software renderer: ") + SDL_GetError();
        freeSurface();
        return false;
    }
    // Passing mainView lets a device remade during a resize go on drawing for the current view; in
    // the constructor it is still null and the factory sets it later.
    device = std::make_unique<SdlRenderDevice>(renderer, mainView);
    Director::getInstance()->setRenderDevice(device.get());
    return true;
}

void HeadlessPlatform::Impl::freeSurface() {
    Director* director = Director::getInstance();
    // Clears the Director's device only if it is ours, before the object it points to is
    // destroyed.
    if (device && director->getRenderDevice() == device.get()) director->setRenderDevice(nullptr);
    device.reset();  // frees its texture copies while the renderer still exists
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
}

void HeadlessPlatform::Impl::viewResized(View* view, int width, int height) {
    // An older view may still be alive, but only the latest one decides the surface size.
    if (view != mainView) return;
    // An unchanged size keeps the device and its picture. Any other size replaces the device, so a
    // pointer taken from device() does not survive it.
    if (surface && surface->w == width && surface->h == height) return;
    if (!makeSurface(width, height)) std::fprintf(stderr, "headless: %s\n", error.c_str());
}

void HeadlessPlatform::Impl::viewGone(HeadlessView* view) {
    std::erase(views, view);
    if (mainView == view) {
        mainView = nullptr;
        if (device) device->setView(nullptr);
    }
}

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& options)
    : impl_(std::make_unique<Impl>()) {
    Impl& p = *impl_;
    p.options = options;

    // Headless means no window and no sound card, whatever the calling shell has set.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Set before SDL_InitSubSystem, which reads the video driver's name from the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Video is optional: the software renderer draws on a plain surface without it.
    p.videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;

    Director* director = Director::getInstance();
    director->reset();

    if (options.writableDir.empty()) {
        p.writable = makeTemporaryFolder("tilecrafter-test-");
        // If no temporary folder could be made the path is empty and not owned, so the destructor
        // has nothing to remove.
        p.ownsWritable = !p.writable.empty();
    } else {
        p.writable = options.writableDir;
    }
    installFolders({options.assetDir, defaultAssetDir()}, p.writable);

    Impl* self = impl_.get();
    View::setFactory([self](const std::string& name) -> View* {
        auto* view = new HeadlessView(name, self);
        // The pool takes over the creation reference; views and mainView are plain pointers that
        // stay valid because viewGone removes them.
        view->autorelease();
        self->views.push_back(view);
        self->mainView = view;
        if (self->surface) {
            // The qualified call skips HeadlessView's override, since the surface already has this
            // size.
            view->View::setFrameSize(float(self->surface->w), float(self->surface->h));
        }
        if (self->device) {
            self->device->setView(view);
            Director::getInstance()->setRenderDevice(self->device.get());
        }
        return view;
    });

    int w = options.width > 0 ? options.width : 480;
    int h = options.height > 0 ? options.height : 800;
    p.makeSurface(w, h);
}

HeadlessPlatform::~HeadlessPlatform() {
    Impl& p = *impl_;
    // The scene leaves first: its exit hooks may still play a sound or store a setting.
    Director::getInstance()->reset();
    // Releases what was waiting in the pool while Impl is still whole, so views that die here can
    // still call viewGone.
    AutoreleasePool::instance().drain();
    endEngineServices();
    // Views still referenced elsewhere lose their owner pointer now.
    for (HeadlessView* view : p.views) view->detach();
    p.views.clear();
    p.mainView = nullptr;
    // The factory lambda captured a raw Impl pointer, so it must not outlast this object.
    View::setFactory(nullptr);
    p.freeSurface();
    if (p.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (p.ownsWritable && !p.options.keepWritableDir) {
        // With an error code, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(p.writable, ec);
    }
}

// Can turn false after construction too, when a resize fails to get a new surface.
bool HeadlessPlatform::isReady() const {
    return impl_->renderer != nullptr;
}
const std::string& HeadlessPlatform::error() const {
    return impl_->error;
}

bool HeadlessPlatform::launch(ApplicationDelegate& delegate) {
    Impl& p = *impl_;
    if (!isReady()) return false;
    p.lifecycle = std::make_unique<AppLifecycle>(delegate);
    p.lifecycle->prepareSurface();
    return p.lifecycle->launch();
}

void HeadlessPlatform::step(int frames) {
    Impl& p = *impl_;
    Director* director = Director::getInstance();
    for (int i = 0; i < frames; ++i) {
        // Read anew for each frame, so a change of interval made by the app during one frame
        // counts from the next.
        double interval = director->getAnimationInterval();
        director->mainLoop(static_cast<float>(interval));
        ++p.frames;
        p.clock += interval;
    }
}

int HeadlessPlatform::advance(double seconds) {
    if (!(seconds > 0)) return 0;
    double interval = Director::getInstance()->getAnimationInterval();
    if (!(interval > 0)) return 0;
    // The small allowance keeps advance(1.0) at 60 frames despite 1/60 not being exact.
    int frames = static_cast<int>(std::ceil(seconds / interval - 1e-6));
    step(frames);
    return frames;
}

double HeadlessPlatform::now() const {
    return impl_->clock;
}
unsigned long long HeadlessPlatform::framesStepped() const {
    return impl_->frames;
}

void HeadlessPlatform::touchDown(int id, float x, float y) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, id, {x, y});
}
void HeadlessPlatform::touchMove(int id, float x, float y) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Moved, id, {x, y});
}
void HeadlessPlatform::touchUp(int id, float x, float y) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, id, {x, y});
}
void HeadlessPlatform::touchCancel(int id, float x, float y) {
    Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Cancelled, id, {x, y});
}

void HeadlessPlatform::tap(float x, float y, int framesHeld) {
    touchDown(0, x, y);
    // With framesHeld at 0 no frame runs between down and up.
    if (framesHeld > 0) step(framesHeld);
    touchUp(0, x, y);
}

void HeadlessPlatform::drag(Vec2 from, Vec2 to, int steps) {
    if (steps < 1) steps = 1;
    touchDown(0, from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
        // Starts at 1/steps and ends at exactly 1: from x 0 to 100 in 4 steps, the moves land on
        // 25, 50, 75 and 100. The up follows without another frame.
        float t = float(i) / float(steps);
        Vec2 at = from + (to - from) * t;
        touchMove(0, at.x, at.y);
        step(1);
    }
    touchUp(0, to.x, to.y);
}

void HeadlessPlatform::keyDown(KeyCode key) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(key, true);
}
void HeadlessPlatform::keyUp(KeyCode key) {
    Director::getInstance()->getEventDispatcher()->dispatchKey(key, false);
}
void HeadlessPlatform::scroll(float dx, float dy) {
    Director::getInstance()->getEventDispatcher()->dispatchScroll(dx, dy);
}
void HeadlessPlatform::pressKey(KeyCode key) {
    keyDown(key);
    keyUp(key);
}

void HeadlessPlatform::enterBackground() {
    if (impl_->lifecycle) impl_->lifecycle->enterBackground();
}
void HeadlessPlatform::enterForeground() {
    if (impl_->lifecycle) impl_->lifecycle->enterForeground();
}
void HeadlessPlatform::resize(int width, int height) {
    if (impl_->lifecycle) impl_->lifecycle->screenSizeChanged(width, height);
}

bool HeadlessPlatform::screenshot(const std::string& path) {
    // There is no device after a failed makeSurface.
    if (!impl_->device) return false;
    return impl_->device->saveScreenshotPng(path);
}

bool HeadlessPlatform::readPixels(int& width, int& height, std::vector<std::uint8_t>& rgba) const {
    if (!impl_->device) return false;
    return impl_->device->readPixels(rgba, width, height);
}

const std::string& HeadlessPlatform::writablePath() const {
    return impl_->writable;
}
void HeadlessPlatform::setKeepWritableDir(bool keep) {
    // Read only in the destructor, so it can be changed at any time before that; it has no effect
    // on a folder the caller named.
    impl_->options.keepWritableDir = keep;
}
View* HeadlessPlatform::view() const {
    return impl_->mainView;
}
RenderDevice* HeadlessPlatform::device() const {
    return impl_->device.get();
}

}  // namespace plat
