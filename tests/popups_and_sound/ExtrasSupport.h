// Shared set-up of the extras scene tests: the built atlas in the frame cache, a plain
// screen to open popups on, the recording host for the messages sent, a recording sound
// output for what was asked to play, and the progress as it stands on disk.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/SpriteFrameCache.h"
#include "engine/scene/ColorLayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/persist/DataSaveManager.h"
#include "game/persist/PlayerInfo.h"
#include "game/sound/SoundManager.h"
#include "game/ui/CsLayer.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace extras_test {

inline bool contentBuilt() {
    return std::filesystem::exists(std::string(TC_TEST_ASSET_DIR) + "/pack.plist");
}

// Everything the sound manager asked of its output, in order, as short lines:
// "music sound/ogg/bgm_title.ogg loop", "effect sound/ogg/check.ogg", "stop music", ...
class RecordingSound : public tc::SoundOutput {
public:
    RecordingSound() { tc::SoundManager::Instance()->setOutput(this); }
    ~RecordingSound() override { tc::SoundManager::Instance()->setOutput(nullptr); }

    void playMusic(const char* path, bool loop) override {
        calls.push_back(std::string("music ") + path + (loop ? " loop" : " once"));
    }
    void stopMusic() override { calls.push_back("stop music"); }
    void pauseMusic() override { calls.push_back("pause music"); }
    void resumeMusic() override { calls.push_back("resume music"); }
    void playEffect(const char* path, bool loop, float pitch, float pan, float gain) override {
        bool plain = !loop && pitch == 1.0f && pan == 0.0f && gain == 1.0f;
        calls.push_back(std::string("effect ") + path + (plain ? "" : " (not plain)"));
    }
    void stopAllEffects() override { calls.push_back("stop effects"); }

    std::vector<std::string> effects() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("effect ", 0) == 0) out.push_back(c.substr(7));
        return out;
    }

    std::vector<std::string> calls;
};

// The screen popups are opened on in these tests: a plain grey layer.
class PlainScreen : public tc::CsLayer {
public:
    static PlainScreen* create() { return eng::createAutoreleased<PlainScreen>(); }
    bool init() override {
        if (!CsLayer::init()) return false;
        addChild(eng::ColorLayer::create(eng::Color4B{96, 112, 128, 255}), -1);
        return true;
    }

protected:
    PlainScreen() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

class ContentTest : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        if (!contentBuilt()) GTEST_SKIP() << "content not built (build the tc_content target)";
        HarnessTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"));
        host_.install();
        sound_ = std::make_unique<RecordingSound>();
        tc::PlayerInfo::getInstance()->setSound(true);
    }
    void TearDown() override {
        sound_.reset();
        HarnessTest::TearDown();
    }

    // Runs a new scene holding a plain screen (booting the harness the first time);
    // popups go on screen().
    void bootPlainScreen() {
        eng::Scene* scene = eng::Scene::create();
        screen_ = PlainScreen::create();
        scene->addChild(screen_);
        if (!booted_) {
            ASSERT_TRUE(harness().bootScene(scene));
            booted_ = true;
        } else {
            eng::Director::getInstance()->replaceScene(scene);
            harness().step();
            ASSERT_EQ(eng::Director::getInstance()->getRunningScene(), scene);
        }
    }
    PlainScreen* screen() const { return screen_; }

    // The progress as a restarted game would read it from the writable folder.
    std::unique_ptr<tc::PlayerInfo> progressOnDisk() {
        std::string folder = harness().writablePath();
        if (!folder.empty() && folder.back() != '/') folder += '/';
        store_ = std::make_unique<tc::DataSaveManager>(folder);
        auto player = std::make_unique<tc::PlayerInfo>(store_.get());
        player->load();
        return player;
    }

    static bool showsFrame(const eng::Node* node, const std::string& frame) {
        auto* sprite = dynamic_cast<const eng::Sprite*>(node);
        return sprite && sprite->getSpriteFrame() &&
               sprite->getSpriteFrame() ==
                   eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    // The first sprite under `root` showing `frame`, or null.
    eng::Sprite* findFrame(const eng::Node* root, const std::string& frame) {
        return static_cast<eng::Sprite*>(
            harness().findNode([&](const eng::Node* n) { return showsFrame(n, frame); }, root));
    }

    host::RecordingHost host_;
    std::unique_ptr<RecordingSound> sound_;

private:
    PlainScreen* screen_ = nullptr;
    bool booted_ = false;
    std::unique_ptr<tc::DataSaveManager> store_;
};

}  // namespace extras_test
