// The desktop platform: one resizable SDL window, SDL events turned into the engine's touches,
// keys and life-cycle calls, and a frame loop paced at the Director's animation interval.
#include "platform/sdl/DesktopPlatform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app/AppLifecycle.h"
#include "engine/app/Application.h"
#include "engine/asset/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/View.h"
#include "engine/render/sdl/SdlRenderDevice.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "platform/common/PlatformSetup.h"
#include "platform/sdl/RendererProbe.h"
#include "platform/sdl/WindowPlacement.h"

namespace plat {

using eng::ApplicationDelegate;
using eng::AppLifecycle;
using eng::AutoreleasePool;
using eng::Director;
using eng::FileUtils;
using eng::KeyCode;
using eng::SdlRenderDevice;
using eng::Size;
using eng::TouchPhase;
using eng::Vec2;
using eng::View;

namespace {
class WindowView;
}

struct DesktopPlatform::Impl {
    DesktopOptions options;
    std::string error;
    bool sdlUp = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderDevice> device;
    std::vector<WindowView*> views;
    View* mainView = nullptr;
    std::unique_ptr<AppLifecycle> lifecycle;
    bool quit = false;
    bool mouseDown = false;
    int screenshots = 0;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> the touch id the engine sees

    // The frame loop's clock, in seconds of SDL's performance counter.
    bool loopStarted = false;
    double lastFrame = 0;                              // when the last frame ran
    double due = 0;                                    // when the next one should
    double longestStep = AppLifecycle::kMaxFrameStep;  // the longest step the next frame may take
    bool idle = false;  // the loop is sleeping until `due` or an event
    unsigned long long frames = 0;
    Uint32 wakeEvent = 0;  // the event other threads post when they queue main-thread work
    // Whether the GL here draws on the CPU, asked of a child process (see RendererProbe.h).
    RendererProbe probe;
    // A loaded machine can take a while to start a program; past this the window decides alone.
    static constexpr double kProbeSeconds = 5.0;

    double seconds() const {
        return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    }
    void runFrame(double now);
    // Minimised, or another window has the keyboard: the game pauses, its sound too.
    void toBackground();
    void toForeground();
    bool musicWasPlaying = false;
    bool minimised = false;

    bool openWindow(const std::string& title);
    // The window's size, place and fullscreen state, kept in the data folder between runs
    // (on a real display only: an offscreen driver's is made up).
    bool keepsPlacement = false;
    std::string placementFolder;
    ScreenRect windowedPlace;  // where the window last was while neither fullscreen nor maximised
    bool isFullscreen() const;
    void toggleFullscreen();
    void noteWindowedPlace();
    void storePlacement();
    SDL_Keycode heldWindowKey = 0;  // the fullscreen key is down: the game hears neither edge
    void viewGone(WindowView* view);
    void dispatch(int phase, int id, float pixelX, float pixelY);
    int freeTouchId() const;
    void cancelAllTouches();
};

namespace {

enum Phase { kBegan, kMoved, kEnded, kCancelled };

class WindowView : public View {
public:
    WindowView(const std::string& name, DesktopPlatform::Impl* owner) : View(name), owner_(owner) {}
    ~WindowView() override {
        if (owner_) owner_->viewGone(this);
    }
    // The app may ask for a size itself (not only follow the player's resizing).
    void setFrameSize(float width, float height) override {
        if (!(width >= 1) || !(height >= 1)) return;
        View::setFrameSize(width, height);
        if (!owner_ || !owner_->window || owner_->mainView != this) return;
        int w = 0, h = 0;
        SDL_GetWindowSize(owner_->window, &w, &h);
        int nw = int(std::lround(width)), nh = int(std::lround(height));
        if (w != nw || h != nh) SDL_SetWindowSize(owner_->window, nw, nh);
    }
    void end() override { Director::getInstance()->end(); }
    void detach() { owner_ = nullptr; }

private:
    DesktopPlatform::Impl* owner_;
};

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

// F11 and Alt+Enter switch between the window and fullscreen. A browser keeps F11 for itself.
bool isFullscreenKey(const SDL_Keysym& key) {
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (key.sym == SDLK_F11) return true;
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) &&
           !(key.mod & (KMOD_CTRL | KMOD_GUI));
#endif
}

// The keys a screen may play with besides back (keyboard play on the puzzle screen);
// KeyCode::None for the rest.
KeyCode playKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (key - SDLK_0));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Num1) + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_KP_0:
            return KeyCode::Num0;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Enter;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        default:
            return KeyCode::None;
    }
}

}  // namespace

namespace {

bool onRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !(driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")));
}

// Only a real screen limits the window: the offscreen driver's display is a made-up size.
void fitToDisplay(int& w, int& h) {
    if (!onRealDisplay()) return;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    fitWindowSize(w, h, usable.w, usable.h);
}

// The game's icon from the assets, when they have one; a window without it still works.
void setWindowIcon(SDL_Window* window) {
    std::string path = FileUtils::getInstance()->fullPathForFilename("etc/icon.png");
    if (path.empty()) return;
    if (SDL_Surface* icon = IMG_Load(path.c_str())) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

std::vector<ScreenRect> displayBounds() {
    std::vector<ScreenRect> displays;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0) displays.push_back({r.x, r.y, r.w, r.h});
    }
    return displays;
}

}  // namespace

bool DesktopPlatform::Impl::isFullscreen() const {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void DesktopPlatform::Impl::noteWindowedPlace() {
    if (!window || isFullscreen() ||
        (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
        return;
    ScreenRect place;
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.width, &place.height);
    // SDL reports where the picture starts, but a window manager places a new window by its
    // frame: the frame's corner is kept, or every start would move the window down by its
    // title bar.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
        place.x -= left;
        place.y -= top;
    }
    windowedPlace = place;
}

void DesktopPlatform::Impl::toggleFullscreen() {
    if (!window) return;
    const bool going = !isFullscreen();
    // The windowed place is taken before it goes: in fullscreen the window has the display's.
    if (going) noteWindowedPlace();
    // The desktop's own mode: no change of video mode, and the letterbox keeps the shape.
    if (SDL_SetWindowFullscreen(window, going ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        Director::getInstance()->setNeedsRedraw();
}

void DesktopPlatform::Impl::storePlacement() {
    if (!keepsPlacement || !window) return;
    noteWindowedPlace();
    WindowPlacement placement{windowedPlace, isFullscreen()};
    // A window that never had a windowed place of its own (opened fullscreen on a stored
    // place that no longer fitted) leaves the stored file as it is.
    if (placement.inRange()) savePlacement(placementFolder, placement);
}

bool DesktopPlatform::Impl::openWindow(const std::string& title) {
    if (window) {
        SDL_SetWindowTitle(window, title.c_str());
        return true;
    }
    int w = options.width > 0 ? options.width : 480;
    int h = options.height > 0 ? options.height : 800;
    fitToDisplay(w, h);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    bool fullscreen = false, restored = false;
#ifndef __EMSCRIPTEN__
    // A browser page has no window place of its own to keep.
    keepsPlacement = onRealDisplay();
#endif
    if (keepsPlacement) {
        placementFolder = FileUtils::getInstance()->getWritablePath();
        OpeningPlacement opening = placementToOpen(loadPlacement(placementFolder), displayBounds());
        restored = opening.restored;
        if (restored) {
            x = opening.windowed.x;
            y = opening.windowed.y;
            w = opening.windowed.width;
            h = opening.windowed.height;
        }
        fullscreen = opening.fullscreen;
    }
    // What the app asked of its surface reaches the accelerated renderer's GL context.
    eng::ContextAttributes asked = eng::View::getContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, asked.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, asked.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, asked.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, asked.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, asked.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, asked.stencil);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, asked.multisampleCount > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, asked.multisampleCount);
    // A GL that rasterises on the CPU draws the same picture at several times the cost of
    // SDL's own software renderer; a driver the player named is kept. The probe tells without
    // loading the GL driver here; without its answer the renderer made here is asked. It is
    // waited for before the window opens: a window shown while the loop is not yet taking
    // its events may be unmapped and mapped again by the window manager.
    const GlKind gl = probe.started() ? probe.answer(kProbeSeconds) : GlKind::Unknown;
    const bool softwareOnly = options.softwareRenderer || gl == GlKind::Software;
    if (softwareOnly) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.highDpi ? SDL_WINDOW_ALLOW_HIGHDPI : 0) |
                   (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    setWindowIcon(window);
    noteWindowedPlace();
    // Opened fullscreen, the window has only the place it will go back to.
    if (fullscreen && restored) windowedPlace = {x, y, w, h};
    if (!softwareOnly) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    const char* namedDriver = SDL_getenv("SDL_RENDER_DRIVER");
    if (renderer && gl == GlKind::Unknown && !(namedDriver && *namedDriver) &&
        glDrawsInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        // Straight to the window's image, not through another GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = std::string("no renderer for the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    device = std::make_unique<SdlRenderDevice>(renderer, nullptr);
    // A frame that changes in one place redraws only there.
    device->setKeepPicture(true);
    return true;
}

void DesktopPlatform::Impl::viewGone(WindowView* view) {
    std::erase(views, view);
    if (mainView == view) {
        mainView = nullptr;
        if (device) device->setView(nullptr);
    }
}

int DesktopPlatform::Impl::freeTouchId() const {
    for (int id = 0;; ++id) {
        bool used = (mouseDown && id == 0);
        for (const auto& [finger, touch] : fingers) used = used || touch == id;
        if (!used) return id;
    }
}

void DesktopPlatform::Impl::dispatch(int phase, int id, float pixelX, float pixelY) {
    Director* director = Director::getInstance();
    View* view = director->getView();
    if (!view) return;
    // Window pixels to the view's frame: they differ while the app keeps its frame size
    // after the player resized the window.
    Vec2 pixel(pixelX, pixelY);
    if (window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        Size frame = view->getFrameSize();
        if (w > 0 && h > 0)
            pixel = Vec2(pixelX * frame.width / float(w), pixelY * frame.height / float(h));
    }
    Vec2 design = view->pixelsToDesign(pixel);
    static constexpr TouchPhase kPhases[] = {TouchPhase::Began, TouchPhase::Moved,
                                             TouchPhase::Ended, TouchPhase::Cancelled};
    director->getEventDispatcher()->dispatchTouch(kPhases[phase], id, design);
}

void DesktopPlatform::Impl::toBackground() {
    cancelAllTouches();
    if (!lifecycle || lifecycle->isInBackground()) return;
    lifecycle->enterBackground();
    if (!lifecycle->isInBackground()) return;
    // Music the game itself had paused stays paused when we come back.
    musicWasPlaying = eng::AudioEngine::isMusicPlaying();
    eng::AudioEngine::pauseMusic();
    eng::AudioEngine::pauseAllEffects();
}

void DesktopPlatform::Impl::toForeground() {
    if (!lifecycle || !lifecycle->isInBackground()) return;
    lifecycle->enterForeground();
    if (lifecycle->isInBackground()) return;
    if (musicWasPlaying) eng::AudioEngine::resumeMusic();
    eng::AudioEngine::resumeAllEffects();
    Director::getInstance()->setNeedsRedraw();
}

void DesktopPlatform::Impl::cancelAllTouches() {
    // The dispatcher cancels what it holds when the app goes to the background; here we
    // only forget which buttons and fingers were down, so their late ups are not news.
    mouseDown = false;
    fingers.clear();
}

std::string desktopAssetDir(const DesktopOptions& options) {
    const char* env = std::getenv("TILECRAFTER_ASSETS");
    if (env && env[0]) return env;
    if (!options.assetDir.empty()) return options.assetDir;
    return defaultAssetDir();
}

std::string desktopWritableDir(const DesktopOptions& options) {
    if (!options.writableDir.empty()) return options.writableDir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tilecrafter/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/tilecrafter/";
    return "./tilecrafter-data/";
}

namespace {

// A signal handler may only write to a pipe; a thread of ours that waits on the other end
// turns each byte into work queued for the main thread, whose wake hook ends the loop's sleep.
// The pipe and the thread last as long as the process, so a handler never writes to a
// descriptor that has been closed and perhaps reused.
std::atomic<int> gSignalWakeFd{-1};

void startSignalWake() {
#ifndef __EMSCRIPTEN__
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        // A handler never blocks: while bytes wait unread, one more changes nothing.
        ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        const int readEnd = fds[0];
        std::thread([readEnd] {
            char bytes[64];
            for (;;) {
                ssize_t got = ::read(readEnd, bytes, sizeof bytes);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return;
                Director::getInstance()->getScheduler()->performFunctionInMainThread([] {});
            }
        }).detach();
        gSignalWakeFd.store(fds[1]);
    });
#endif
}

}  // namespace

void wakeLoopFromSignalHandler() {
    const int fd = gSignalWakeFd.load(std::memory_order_relaxed);
    if (fd < 0) return;
    const int saved = errno;  // the interrupted code may be about to read it
    const char byte = 1;
    ssize_t ignored = ::write(fd, &byte, 1);
    (void)ignored;
    errno = saved;
}

DesktopPlatform::DesktopPlatform(const DesktopOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
}

DesktopPlatform::~DesktopPlatform() {
    Impl& p = *impl_;
    p.storePlacement();
    Director::getInstance()->getScheduler()->setWakeHook(nullptr);
    if (p.sdlUp) {
        // The scene leaves first: its exit hooks may still play a sound or store a setting.
        Director::getInstance()->reset();
        AutoreleasePool::instance().drain();
        endEngineServices();
        eng::AudioEngine::setMusicDecodedAhead(false);
    }
    for (WindowView* view : p.views) view->detach();
    p.views.clear();
    p.mainView = nullptr;
    if (p.sdlUp) View::setFactory(nullptr);
    Director* director = Director::getInstance();
    if (p.device && director->getRenderDevice() == p.device.get())
        director->setRenderDevice(nullptr);
    p.device.reset();
    if (p.renderer) SDL_DestroyRenderer(p.renderer);
    if (p.window) SDL_DestroyWindow(p.window);
    if (p.sdlUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool DesktopPlatform::start() {
    Impl& p = *impl_;
    if (p.sdlUp) return true;
    // Touch screens report fingers, which we read directly: no mouse copies of them, and no
    // touch copies of the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Asked for software drawing, SDL would still present the window through a GL texture,
    // loading the GL driver after all; plain blits are what was asked for.
    if (p.options.softwareRenderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The child answers while SDL and the game start; the window waits for it only when it
    // opens. It sees the same environment, so SDL picks it the same video driver; none is
    // started for a driver without a screen, or when the renderer is decided already.
    const char* namedRenderer = SDL_getenv("SDL_RENDER_DRIVER");
    const char* namedVideo = SDL_getenv("SDL_VIDEODRIVER");
    const bool noScreen =
        namedVideo && (!std::strcmp(namedVideo, "offscreen") || !std::strcmp(namedVideo, "dummy"));
    if (!p.options.softwareRenderer && !(namedRenderer && *namedRenderer) && !noScreen)
        p.probe.start(nullptr);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        p.error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    p.sdlUp = true;
    startSignalWake();
    // A window is heard, and may idle on the menu for hours: its music is decoded once.
    eng::AudioEngine::setMusicDecodedAhead(true);
    // Work queued for the main thread by another (an HTTP answer, a host message) wakes a
    // loop that sleeps for lack of anything to do.
    p.wakeEvent = SDL_RegisterEvents(1);
    if (p.wakeEvent != Uint32(-1)) {
        Uint32 type = p.wakeEvent;
        Director::getInstance()->getScheduler()->setWakeHook([type] {
            SDL_Event wake{};
            wake.type = type;
            SDL_PushEvent(&wake);
        });
    }
    // When no display can be reached SDL falls back to its offscreen driver, and a window
    // would run invisibly for ever. Only a driver someone asked for by name may be one
    // without a screen.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && *asked)) {
        const char* display = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        p.error = std::string("cannot open the display (DISPLAY=") + (display ? display : "") +
                  ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")";
        return false;
    }
    // Started before anything else, it may come on a display SDL then fails to reach.
    if (!onRealDisplay()) p.probe.cancel();
    Director::getInstance()->reset();
    installFolders({desktopAssetDir(p.options)}, desktopWritableDir(p.options));

    Impl* self = impl_.get();
    View::setFactory([self](const std::string& name) -> View* {
        if (!self->openWindow(name)) {
            std::fprintf(stderr, "tilecrafter: %s\n", self->error.c_str());
            return nullptr;
        }
        auto* view = new WindowView(name, self);
        view->autorelease();
        // A window may take any shape; the picture keeps its own.
        view->setLetterboxed(true);
        self->views.push_back(view);
        self->mainView = view;
        int w = 0, h = 0;
        SDL_GetWindowSize(self->window, &w, &h);
        view->View::setFrameSize(float(w), float(h));
        self->device->setView(view);
        Director::getInstance()->setRenderDevice(self->device.get());
        return view;
    });
    return true;
}

const std::string& DesktopPlatform::error() const {
    return impl_->error;
}

bool DesktopPlatform::launch(ApplicationDelegate& delegate) {
    Impl& p = *impl_;
    if (!p.sdlUp && !start()) return false;
    p.lifecycle = std::make_unique<AppLifecycle>(delegate);
    // A window keeps its picture between presents, so an unchanged frame is not drawn again.
    Director::getInstance()->setDrawOnlyWhenChanged(true);
    p.lifecycle->prepareSurface();
    return p.lifecycle->launch();
}

void DesktopPlatform::handleEvent(const SDL_Event& event) {
    Impl& p = *impl_;
    switch (event.type) {
        case SDL_QUIT:
            p.quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            p.toBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            p.toForeground();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                // Minimising and losing the keyboard count; hiding and showing do not: windows
                // are also hidden and shown while they are set up or moved between workspaces.
                case SDL_WINDOWEVENT_MINIMIZED:
                    p.minimised = true;
                    p.toBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:  // un-minimising straight to maximised
                    p.minimised = false;
                    p.toForeground();
                    break;
                // A player who turns to another window finds the game where it was left.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    p.toBackground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (!p.minimised) p.toForeground();
                    break;
                case SDL_WINDOWEVENT_MOVED:
                    p.noteWindowedPlace();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    p.noteWindowedPlace();
                    if (p.lifecycle)
                        p.lifecycle->screenSizeChanged(event.window.data1, event.window.data2);
                    Director::getInstance()->setNeedsRedraw();
                    break;
                // The window system may have lost what was shown (uncovered, moved between
                // screens): it is drawn again even though nothing in the game changed.
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    Director::getInstance()->setNeedsRedraw();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    p.quit = true;
                    break;
                default:
                    break;
            }
            break;
        // The renderer lost what its target textures held: the kept picture is drawn
        // again whole.
        case SDL_RENDER_TARGETS_RESET:
            if (p.device) p.device->forgetPicture();
            Director::getInstance()->setNeedsRedraw();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            if (p.mouseDown) break;
            if (p.freeTouchId() != 0) break;  // a finger holds id 0; the mouse waits its turn
            p.mouseDown = true;
            p.dispatch(kBegan, 0, float(event.button.x), float(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !p.mouseDown) break;
            p.dispatch(kMoved, 0, float(event.motion.x), float(event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            if (!p.mouseDown) break;
            p.mouseDown = false;
            p.dispatch(kEnded, 0, float(event.button.x), float(event.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = p.options.width, h = p.options.height;
            if (p.window) SDL_GetWindowSize(p.window, &w, &h);
            float x = event.tfinger.x * float(w), y = event.tfinger.y * float(h);
            auto it = p.fingers.find(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                if (it != p.fingers.end()) break;  // a repeated down: the finger is already ours
                int id = p.freeTouchId();
                p.fingers[event.tfinger.fingerId] = id;
                p.dispatch(kBegan, id, x, y);
            } else if (it != p.fingers.end()) {
                int id = it->second;
                if (event.type == SDL_FINGERUP) {
                    p.fingers.erase(it);
                    p.dispatch(kEnded, id, x, y);
                } else {
                    p.dispatch(kMoved, id, x, y);
                }
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
            float dx = event.wheel.preciseX, dy = event.wheel.preciseY;
            // "Natural" scrolling reports the other way round; the engine hears the wheel's.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            Director::getInstance()->getEventDispatcher()->dispatchScroll(dx, dy);
            break;
        }
        case SDL_KEYDOWN:
            if (isFullscreenKey(event.key.keysym)) {
                // The window's own key, as in other desktop programs: the game never hears it.
                if (!event.key.repeat) p.toggleFullscreen();
                p.heldWindowKey = event.key.keysym.sym;
                break;
            }
            if (event.key.keysym.sym == SDLK_F12 && !event.key.repeat) {
                char name[32];
                std::snprintf(name, sizeof name, "tilecrafter-%03d.png", ++p.screenshots);
                requestScreenshot(name);
            }
            if (isBackKey(event.key.keysym.sym) && !event.key.repeat) {
                Director::getInstance()->getEventDispatcher()->dispatchKey(KeyCode::Back, true);
            } else if (KeyCode play = playKeyOf(event.key.keysym.sym); play != KeyCode::None) {
                // Held arrows and page keys repeat, as in any desktop program; the other
                // keys do not.
                bool arrow = play == KeyCode::Left || play == KeyCode::Right ||
                             play == KeyCode::Up || play == KeyCode::Down ||
                             play == KeyCode::PageUp || play == KeyCode::PageDown;
                if (!event.key.repeat || arrow)
                    Director::getInstance()->getEventDispatcher()->dispatchKey(play, true);
            }
            break;
        case SDL_KEYUP:
            // Its release too, even when Alt went up first.
            if (p.heldWindowKey && event.key.keysym.sym == p.heldWindowKey) {
                p.heldWindowKey = 0;
                break;
            }
            if (isBackKey(event.key.keysym.sym))
                Director::getInstance()->getEventDispatcher()->dispatchKey(KeyCode::Back, false);
            else if (KeyCode play = playKeyOf(event.key.keysym.sym); play != KeyCode::None)
                Director::getInstance()->getEventDispatcher()->dispatchKey(play, false);
            break;
        default:
            break;
    }
}

bool DesktopPlatform::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    return !quitRequested();
}

bool DesktopPlatform::quitRequested() const {
    return impl_->quit || Director::getInstance()->isEnding();
}

View* DesktopPlatform::view() const {
    return impl_->mainView;
}

bool DesktopPlatform::requestScreenshot(const std::string& name) {
    Impl& p = *impl_;
    if (!p.device || p.options.screenshotDir.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(p.options.screenshotDir, ec);
    std::string path = (std::filesystem::path(p.options.screenshotDir) / name).string();
    p.device->requestScreenshot(path);
    Director::getInstance()->setNeedsRedraw();  // an unchanged picture is drawn again for it
    std::printf("screenshot %s\n", path.c_str());
    return true;
}

void DesktopPlatform::Impl::runFrame(double now) {
    Director* director = Director::getInstance();
    const bool lastOne = options.maxFrames && frames + 1 >= options.maxFrames;
    float dt = float(std::clamp(now - lastFrame, 0.0, longestStep));
    lastFrame = now;
    director->mainLoop(dt);
    ++frames;
    if (lastOne) quit = true;

    double interval = director->getAnimationInterval();
    if (!(interval > 0)) interval = 1.0 / 60.0;
    // A run with a frame budget counts frames, so it never sleeps them away.
    double wait = options.maxFrames ? 0.0 : director->secondsUntilNextFrame();
    if (wait <= 0) {
        idle = false;
        longestStep = AppLifecycle::kMaxFrameStep;
        due += interval;
        if (due <= now) due = now + interval;  // fell behind (a stall, or woke from sleep)
    } else {
        idle = true;
        due = now + wait;
        // Time slept with nothing moving is real time for the timers: the frame that ends
        // a planned sleep steps all of it, not the stall limit.
        // (Without a timer nothing needs it; the stall limit stays.)
        longestStep = std::isfinite(wait) ? std::max(AppLifecycle::kMaxFrameStep, wait)
                                          : AppLifecycle::kMaxFrameStep;
    }
}

bool DesktopPlatform::step(double& waitSeconds) {
    Impl& p = *impl_;
    Director* director = Director::getInstance();
    double now = p.seconds();
    if (!p.loopStarted) {
        p.loopStarted = true;
        p.lastFrame = now;
        p.due = now;
    }
    if (!director->isAnimating()) {
        // In the background nothing is drawn or timed; the time away is not a frame step.
        pumpEvents();
        p.lastFrame = p.due = p.seconds();
        p.idle = false;
        waitSeconds = 0.1;
        return !quitRequested();
    }
    SDL_PumpEvents();
    if (p.idle && now - p.lastFrame > director->getAnimationInterval() &&
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // An event ends a sleep: the time slept goes to the timers first, so what the event
        // starts (a button's press animation) begins from a short step, not the whole sleep.
        p.runFrame(now);
        p.idle = false;
        p.due = now + director->getAnimationInterval();
    }
    SDL_Event event;
    bool heard = false;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
        heard = true;
    }
    if (heard && p.idle) {
        p.idle = false;
        p.due = now;
    }
    if (quitRequested()) return false;
    now = p.seconds();
    if (now >= p.due) {
        if (p.options.maxFrames && p.frames + 1 >= p.options.maxFrames)
            requestScreenshot("tilecrafter-last.png");
        p.runFrame(now);
    }
    if (quitRequested()) return false;
    waitSeconds = std::max(0.0, p.due - p.seconds());
    return true;
}

void DesktopPlatform::waitForEvent(double seconds) {
    if (!(seconds > 0)) return;
    // SDL waits in the video driver (a select on the X connection), so a long wait costs
    // nothing; a whole number of milliseconds, rounded up so a frame is never early.
    int ms = seconds >= 86400.0 ? -1 : int(std::ceil(seconds * 1000.0));
    if (ms == 0) return;
    SDL_WaitEventTimeout(nullptr, ms);
}

namespace {
volatile std::sig_atomic_t gStatsAsked = 0;
void askStats(int) {
    gStatsAsked = 1;
    wakeLoopFromSignalHandler();
}
}  // namespace

int DesktopPlatform::run() {
    // For the window benchmark: with TILECRAFTER_FRAME_STATS set, SIGUSR1 prints how many
    // frames were stepped and drawn so far.
    const char* stats = std::getenv("TILECRAFTER_FRAME_STATS");
    if (stats && *stats) std::signal(SIGUSR1, askStats);
    double wait = 0;
    while (step(wait)) {
        if (gStatsAsked) {
            gStatsAsked = 0;
            Director* director = Director::getInstance();
            std::fprintf(stderr, "tilecrafter: frames %llu drawn %llu at %.3f\n",
                         director->getTotalFrames(), director->getDrawnFrames(), impl_->seconds());
        }
        waitForEvent(wait);
    }
    return 0;
}

void fitWindowSize(int& width, int& height, int usableWidth, int usableHeight) {
    constexpr int kTitleBarMargin = 40;
    int roomW = usableWidth, roomH = usableHeight - kTitleBarMargin;
    if (width <= 0 || height <= 0 || roomW <= 0 || roomH <= 0) return;
    if (width <= roomW && height <= roomH) return;
    double scale = std::min(double(roomW) / width, double(roomH) / height);
    width = std::max(1, int(width * scale));
    height = std::max(1, int(height * scale));
}

int runDesktop(ApplicationDelegate& delegate, const DesktopOptions& options) {
    DesktopPlatform platform(options);
    if (!platform.start()) {
        std::fprintf(stderr, "tilecrafter: %s (--headless runs without a window)\n",
                     platform.error().c_str());
        return 1;
    }
    if (!platform.launch(delegate)) {
        std::fprintf(stderr, "tilecrafter: the app did not start%s%s\n",
                     platform.error().empty() ? "" : ": ", platform.error().c_str());
        return 1;
    }
    return platform.run();
}

}  // namespace plat
