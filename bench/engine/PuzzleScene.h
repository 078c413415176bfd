// A scene shaped like the puzzle screen, for the engine benchmarks: a full-screen background,
// the 12 x 17 grid, 11 pieces of up to 10 cells with their shadows, 300 hidden outline bars,
// 20 buttons and digits and 2 labels, all from one 1024 x 1024 atlas, with a per-frame step,
// a 1 s timer and a few running actions as the screen has them.
#pragma once

#include <string>

#include "engine/app/Application.h"

namespace eng {
class Scene;
}

namespace bench {

// Registers the atlas frames the scene uses (drawn in code into one texture).
void addPuzzleAtlasFrames();
// Needs addPuzzleAtlasFrames first.
eng::Scene* makePuzzleScene();

// Launches with a 480 x 800 view and runs the puzzle-shaped scene.
class PuzzleApp : public eng::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Writes a 1024 x 1024 atlas (PNG with a plist of 256 frames) into `folder`; false on failure.
bool writeAtlasFiles(const std::string& folder, const std::string& stem);

}  // namespace bench
