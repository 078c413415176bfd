// The scene-test harness: boots an app delegate or a bare scene in-process on the headless
// platform (virtual clock, temporary writable folder, offscreen software renderer), drives it
// with touches and keys at design coordinates, finds nodes, and compares screenshots with
// golden images. Every scene test of the engine and the game uses it.
//
// Use:
//
//     eng::test::Harness h;                          // 480 x 800, fresh writable folder
//     ASSERT_TRUE(h.bootScene(MyScene::create()));   // or h.boot(myAppDelegate)
//     h.advance(1.0);                                // 60 frames of 1/60 s, no sleeping
//     h.tap(240, 400);                               // design units, origin bottom left
//     eng::Node* button = h.findByTagPath({1, 105}); // tag 1 under the scene, then 105
//     EXPECT_TRUE(h.worldBoundingBox(button).containsPoint({240, 400}));
//     h.pressBack();
//     ASSERT_TRUE(h.screenshot(h.outputPath("menu.png")));
//     EXPECT_TRUE(h.compareWithGolden(h.outputPath("menu.png"), h.goldenPath("menu.png")));
//
// Goldens live in tests/golden/. Run a test with TC_UPDATE_GOLDEN=1 to (re)write the golden
// from the actual image: do that on purpose, then look at the new file before committing it.
// Screenshots and the diff image of a failed comparison go under <build>/test-output/.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "platform/headless/HeadlessPlatform.h"

namespace eng {
class ApplicationDelegate;
class Node;
class Scene;
}  // namespace eng

namespace eng::test {

// How far an image may stray from its golden: a pixel differs when any channel is more
// than `channel` apart; the images match while at most `fraction` of the pixels differ.
// The defaults absorb the rounding of another rasteriser version, not a moved sprite.
struct ImageTolerance {
    int channel = 24;
    double fraction = 0.002;
};

struct ImageComparison {
    bool match = false;
    bool goldenUpdated = false;  // TC_UPDATE_GOLDEN=1 wrote the golden instead of comparing
    int width = 0, height = 0;
    long long differingPixels = 0;
    int maxChannelDelta = 0;
    std::string diffImagePath;  // red where pixels differ, written when they do not match
    std::string message;        // why it failed, for the test log
    explicit operator bool() const { return match; }
};

// Decodes a PNG (or any image SDL_image reads) to RGBA rows, top to bottom.
bool loadImageRgba(const std::string& path, int& width, int& height,
                   std::vector<std::uint8_t>& rgba);
// Compares two RGBA images pixel by pixel.
ImageComparison compareImages(int width, int height, const std::vector<std::uint8_t>& actual,
                              int goldenWidth, int goldenHeight,
                              const std::vector<std::uint8_t>& golden,
                              const ImageTolerance& tolerance);
// Compares image files; with TC_UPDATE_GOLDEN=1 copies `actualPath` over `goldenPath`.
ImageComparison compareWithGolden(const std::string& actualPath, const std::string& goldenPath,
                                  const ImageTolerance& tolerance = {});

class Harness {
public:
    explicit Harness(const plat::HeadlessOptions& options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    plat::HeadlessPlatform& platform() { return platform_; }
    bool isReady() const { return platform_.isReady(); }

    // Launches the delegate, then steps one frame so its first scene has entered.
    bool boot(ApplicationDelegate& delegate);
    // Makes a 480 x 800 exact-fit view, runs the scene and steps one frame so it has
    // entered. False for a null scene or when the platform is not ready. The harness
    // stands in for an app delegate: background and foreground stop and start the frames.
    bool bootScene(Scene* scene);
    Scene* runningScene() const;

    // --- clock and input (see HeadlessPlatform) --------------------------------------
    void step(int frames = 1) { platform_.step(frames); }
    int advance(double seconds) { return platform_.advance(seconds); }
    double now() const { return platform_.now(); }
    void touchDown(int id, float x, float y) { platform_.touchDown(id, x, y); }
    void touchMove(int id, float x, float y) { platform_.touchMove(id, x, y); }
    void touchUp(int id, float x, float y) { platform_.touchUp(id, x, y); }
    void touchCancel(int id, float x, float y) { platform_.touchCancel(id, x, y); }
    void tap(float x, float y, int framesHeld = 0) { platform_.tap(x, y, framesHeld); }
    void tap(Vec2 p, int framesHeld = 0) { platform_.tap(p.x, p.y, framesHeld); }
    void drag(Vec2 from, Vec2 to, int steps = 10) { platform_.drag(from, to, steps); }
    void pressKey(KeyCode key) { platform_.pressKey(key); }
    void pressBack() { platform_.pressKey(KeyCode::Back); }
    // Taps the centre of a node's world bounding box; false for null.
    bool tapNode(const Node* node, int framesHeld = 0);
    void enterBackground() { platform_.enterBackground(); }
    void enterForeground() { platform_.enterForeground(); }
    void resize(int width, int height) { platform_.resize(width, height); }

    // --- finding nodes ---------------------------------------------------------------
    // Follows direct children by tag from `root` (the running scene when null); null as
    // soon as one is missing.
    Node* findByTagPath(std::initializer_list<int> tags, const Node* root = nullptr) const;
    // The first node, depth first in drawing order, for which `match` holds.
    Node* findNode(const std::function<bool(const Node*)>& match, const Node* root = nullptr) const;
    std::vector<Node*> findAll(const std::function<bool(const Node*)>& match,
                               const Node* root = nullptr) const;
    Node* findByName(const std::string& name, const Node* root = nullptr) const;
    // True when the node and every ancestor are visible.
    static bool isShown(const Node* node);
    // The content rectangle through the node-to-world transform, in design units.
    static Rect worldBoundingBox(const Node* node);
    static Vec2 worldCenter(const Node* node);

    // --- pictures --------------------------------------------------------------------
    bool screenshot(const std::string& path) { return platform_.screenshot(path); }
    // <build>/test-output/<name>, its folder created.
    static std::string outputPath(const std::string& name);
    // <source>/tests/golden/<name>.
    static std::string goldenPath(const std::string& name);
    // Screenshot to outputPath(name), then compare with goldenPath(name).
    ImageComparison matchesGolden(const std::string& name, const ImageTolerance& tolerance = {});

    const std::string& writablePath() const { return platform_.writablePath(); }

private:
    class SceneDelegate;
    // Declared first so it goes last: the platform may still refer to it while shutting down.
    std::unique_ptr<SceneDelegate> sceneDelegate_;
    plat::HeadlessPlatform platform_;
};

}  // namespace eng::test
