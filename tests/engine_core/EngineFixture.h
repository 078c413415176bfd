// Shared set-up for the engine core tests: a clean Director around each test, a running
// scene to hang nodes on, and a node that records when it is drawn and with what.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace eng::test {

inline constexpr float kFrame = 1.0f / 60.0f;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Director::getInstance()->reset(); }
    void TearDown() override { Director::getInstance()->reset(); }

    static Director* director() { return Director::getInstance(); }

    // A fresh scene, already running.
    static Scene* runScene() {
        Scene* scene = Scene::create();
        director()->runWithScene(scene);
        return scene;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) director()->mainLoop(kFrame);
    }
};

// Logs its name when drawn, with the opacity and colour the visit gave it.
class LogNode : public Node {
public:
    struct Draw {
        std::string name;
        std::uint8_t opacity;
        Color3B color;
    };

    static LogNode* create(const std::string& name, std::vector<Draw>* log) {
        auto* n = new LogNode();
        n->init();
        n->setName(name);
        n->log_ = log;
        n->autorelease();
        return n;
    }

    void draw(Renderer&, const AffineTransform&) override {
        if (log_) log_->push_back({getName(), visitOpacity_, visitColor_});
    }

private:
    LogNode() = default;
    std::vector<Draw>* log_ = nullptr;
};

inline std::vector<std::string> names(const std::vector<LogNode::Draw>& draws) {
    std::vector<std::string> out;
    for (const auto& d : draws) out.push_back(d.name);
    return out;
}

}  // namespace eng::test
