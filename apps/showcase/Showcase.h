// The engine showcase: one screen that exercises what the game will ask of the engine
// (layers, atlas sprites, a batch, a nine-slice panel, labels in every shipped script,
// actions, touches, the back key, a sound). The program shows it until the game's screens
// exist, and keeps it behind --showcase afterwards.
#pragma once

#include <functional>
#include <string>

#include "engine/app/Application.h"
#include "engine/base/Geometry.h"

namespace plat {
class HeadlessPlatform;
}

namespace showcase {

class ShowcaseApp : public eng::ApplicationDelegate {
public:
    // `language`: the --lang code; it picks the Han glyph shapes for CJK text.
    explicit ShowcaseApp(std::string language = {}) : language_(std::move(language)) {}

    void initContextAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationScreenSizeChanged(int width, int height) override;

private:
    std::string language_;
};

// Where the draggable tile waits, and the centre of a board cell (column, row from the
// bottom left), in design units.
eng::Vec2 showcaseTileHome();
eng::Vec2 showcaseCellCentre(int column, int row);

// What the headless run does by itself after frame `frame` (counted from 1) has been drawn:
// taps, drags, a second finger, the back key at the end, and screenshots through `shoot`.
using ShotFunction = std::function<void(const std::string& name)>;
void playShowcaseFrame(plat::HeadlessPlatform& platform, int frame, int lastFrame,
                       const ShotFunction& shoot);

}  // namespace showcase
