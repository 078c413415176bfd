#include "game/app/AppDelegate.h"

#include <cstdlib>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "game/app/AchievementLink.h"
#include "game/app/AppLinks.h"
#include "game/app/IntroScene.h"
#include "game/bridge/Adapter.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"
#include "game/consent/AgreeLayer.h"
#include "game/consent/AgreeManager.h"
#include "game/persist/PlayerInfo.h"

namespace tc {

namespace {

constexpr int kAskVersion = msg::out::kAskVersion;
constexpr int kAskCountry = msg::out::kAskCountry;
constexpr int kAskLanguage = msg::out::kAskLanguage;

// The terms agreement of Korean-language devices comes first when its manager asks for it;
// on every other device the manager answers no without reading or fetching anything.
AppDelegate::AgreementScreen& agreementScreen() {
    static AppDelegate::AgreementScreen screen{
        [] { return AgreeManager::getInstance()->is_AgreeSceneView(); },
        [] { return AgreeLayer::scene(); }};
    return screen;
}

}  // namespace

void AppDelegate::setAgreementScreen(AgreementScreen screen) {
    agreementScreen() = std::move(screen);
}

AppDelegate::AppDelegate(std::function<std::time_t()> clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::time(nullptr); };
}

void AppDelegate::initContextAttributes() {
    eng::ContextAttributes attributes;
    attributes.red = attributes.green = attributes.blue = attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    attributes.multisampleCount = 0;
    eng::View::setContextAttributes(attributes);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // First: host calls that came before the launch run as the engine thread is attached,
    // and their screen work is the app's.
    installAppLinks();
    // From here on, host calls that must run on this thread (the language, achievements, the
    // cloud text) and arrive on another are queued to it: the progress is being loaded below
    // and must not be saved from elsewhere meanwhile. A host that answers inside one of the
    // calls below is on this thread already.
    host_entry::attachEngineThread();
    eng::Director* director = eng::Director::getInstance();
    eng::View* view = director->getView();
    if (!view) {
        view = eng::View::create(kViewName);
        if (!view) return false;  // no platform to draw on
        director->setView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::ExactFit);
    // Where a window of another shape leaves bars, they take the backdrop's deep blue.
    view->setBarColor(eng::Color4B{30, 46, 96, 255});

    PlayerInfo* player = PlayerInfo::getInstance();
    linkAchievementsToHost(*player);
    player->load();

    Adapter* adapter = Adapter::getInstance();
    adapter->send(kAskVersion);
    adapter->send(kAskCountry);
    adapter->send(kAskLanguage);

    std::srand(static_cast<unsigned>(clock_()));

    // A missing atlas is reported by the frame cache; the launch goes on without it.
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kAtlas);

    const AgreementScreen& agreement = agreementScreen();
    if (agreement.isNeeded && agreement.create && agreement.isNeeded()) {
        // The agreement screen requests the consent step itself once the player agrees.
        director->runWithScene(agreement.create());
    } else {
        adapter->ump_consentRequest();
        director->runWithScene(IntroScene::createScene());
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

void AppDelegate::applicationScreenSizeChanged(int width, int height) {
    eng::View* view = eng::Director::getInstance()->getView();
    if (width < 1 || height < 1 || !view) return;
    eng::Size frame = view->getFrameSize();
    if (frame.width == static_cast<float>(width) && frame.height == static_cast<float>(height))
        return;
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    eng::ResolutionPolicy policy =
        view->hasResolutionPolicy() ? view->getResolutionPolicy() : eng::ResolutionPolicy::ExactFit;
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, policy);
}

}  // namespace tc
