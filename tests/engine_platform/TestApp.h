// Small fixtures shared by the platform tests: an app delegate that records what the
// platform tells it, and a layer that records every touch and key it hears.
#pragma once

#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/base/Geometry.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace eng::test {

// Launches like the game does: a view named "tilecrafter", 480 x 800 exact fit, 1/60 s.
class RecordingDelegate : public ApplicationDelegate {
public:
    // The scene to run at launch; null runs an empty one.
    Scene* firstScene = nullptr;
    bool launchResult = true;
    // When true the size change is applied to the view, as the game's delegate does.
    bool followSize = true;

    int attributeCalls = 0, launchCalls = 0, backgroundCalls = 0, foregroundCalls = 0;
    std::vector<std::pair<int, int>> sizeChanges;

    void initContextAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationScreenSizeChanged(int width, int height) override;
};

struct TouchRecord {
    TouchPhase phase;
    int id;
    Vec2 at;
};

// A full-screen layer whose touch listener claims every touch (without swallowing) and
// whose key listener records every key.
class RecordingLayer : public Layer {
public:
    static RecordingLayer* create();
    bool init() override;

    std::vector<TouchRecord> touches;
    std::vector<std::pair<KeyCode, bool>> keys;

    RecordingLayer() = default;
};

}  // namespace eng::test
