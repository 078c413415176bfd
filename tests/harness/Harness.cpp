/*
 * Runs scenes on the headless platform and checks what they draw. A test boots first, either with
 * its own delegate through boot() or with a bare scene that bootScene() wraps in a SceneDelegate,
 * because the node searches start from the Director's running scene by default. matchesGolden()
 * drives the picture path: it writes a screenshot file, compareWithGolden() decodes that file and
 * the golden, compareImages() counts the differing pixels, and writeDiffImage() marks them after a
 * mismatch. Failures come back as false, null or a message, and asserting is left to the test.
 */
#include "tests/harness/Harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/app/Application.h"
#include "engine/asset/Image.h"
#include "engine/render/View.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#ifndef TC_HARNESS_SOURCE_DIR
// When the build does not define these two folders, golden and output paths are relative to the
// current directory.
#define TC_HARNESS_SOURCE_DIR "."
#endif
#ifndef TC_HARNESS_BINARY_DIR
#define TC_HARNESS_BINARY_DIR "."
#endif

namespace eng::test {

// Stands in for the game's app delegate when a test runs a bare scene: the same view and
// design resolution the game sets up, and the frame loop stopped while in the background.
class Harness::SceneDelegate : public ApplicationDelegate {
public:
    explicit SceneDelegate(Scene* scene) : scene_(scene) {}

    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        View* view = director->getView();
        // A view the Director already has is kept; one is created only when there is none.
        if (!view) {
            view = View::create("tilecrafter-test");
            if (!view) return false;
            director->setView(view);
        }
        view->setDesignResolutionSize(480, 800, ResolutionPolicy::ExactFit);
        director->setAnimationInterval(1.0 / 60.0);
        director->runWithScene(scene_.get());
        // The Director has the scene now. Dropping this reference keeps the delegate from holding
        // the scene alive after the Director lets go of it.
        scene_.reset();
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }
    void applicationScreenSizeChanged(int width, int height) override {
        View* view = Director::getInstance()->getView();
        if (!view) return;
        Size frame = view->getFrameSize();
        if (frame.width == float(width) && frame.height == float(height)) return;
        view->setFrameSize(float(width), float(height));
        // The design resolution is set again for the new frame, so tests keep using 480 x 800
        // coordinates after a resize.
        view->setDesignResolutionSize(480, 800, ResolutionPolicy::ExactFit);
    }

private:
    RefPtr<Scene> scene_;
};

Harness::Harness(const plat::HeadlessOptions& options) : platform_(options) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// SceneDelegate type.
Harness::~Harness() = default;

bool Harness::boot(ApplicationDelegate& delegate) {
    if (!platform_.launch(delegate)) return false;
    platform_.step(1);
    return true;
}

bool Harness::bootScene(Scene* scene) {
    // A harness takes one bare scene in its life: sceneDelegate_ stays set even when the boot
    // fails, so a second call returns false.
    if (!scene || !platform_.isReady() || sceneDelegate_) return false;
    sceneDelegate_ = std::make_unique<SceneDelegate>(scene);
    return boot(*sceneDelegate_);
}

Scene* Harness::runningScene() const {
    return Director::getInstance()->getRunningScene();
}

bool Harness::tapNode(const Node* node, int framesHeld) {
    if (!node) return false;
    // The tap goes to a point on the screen, not to the node itself, so a hidden or covered node
    // is not ruled out here; isShown() tells about hidden ones.
    tap(worldCenter(node), framesHeld);
    return true;
}

Node* Harness::findByTagPath(std::initializer_list<int> tags, const Node* root) const {
    const Node* at = root ? root : runningScene();
    // An empty tag list returns the starting node itself.
    for (int tag : tags) {
        if (!at) return nullptr;
        at = at->getChildByTag(tag);
    }
    return const_cast<Node*>(at);
}

namespace {

// Tests a node before its children. With firstOnly, `out` doubles as the stop flag: once it holds
// a node, the calls still to come return at once.
void collect(const Node* node, const std::function<bool(const Node*)>& match,
             std::vector<Node*>& out, bool firstOnly) {
    if (!node || (firstOnly && !out.empty())) return;
    if (match(node)) {
        out.push_back(const_cast<Node*>(node));
        if (firstOnly) return;
    }
    for (const Node* child : node->getChildren()) collect(child, match, out, firstOnly);
}

}  // namespace

Node* Harness::findNode(const std::function<bool(const Node*)>& match, const Node* root) const {
    std::vector<Node*> found;
    // The root is tested too, so the result can be the root itself.
    collect(root ? root : runningScene(), match, found, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<Node*> Harness::findAll(const std::function<bool(const Node*)>& match,
                                    const Node* root) const {
    std::vector<Node*> found;
    collect(root ? root : runningScene(), match, found, false);
    return found;
}

Node* Harness::findByName(const std::string& name, const Node* root) const {
    return findNode([&](const Node* n) { return n->getName() == name; }, root);
}

bool Harness::isShown(const Node* node) {
    if (!node) return false;
    // A visible label under a hidden popup is not shown, hence the walk up to the top.
    for (const Node* at = node; at; at = at->getParent()) {
        if (!at->isVisible()) return false;
    }
    return true;
}

Rect Harness::worldBoundingBox(const Node* node) {
    if (!node) return {};
    // The box covers the node's own content size; children that reach beyond it do not enlarge it.
    Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
}

Vec2 Harness::worldCenter(const Node* node) {
    Rect box = worldBoundingBox(node);
    return {box.getMidX(), box.getMidY()};
}

std::string Harness::outputPath(const std::string& name) {
    std::filesystem::path path =
        std::filesystem::path(TC_HARNESS_BINARY_DIR) / "test-output" / name;
    std::error_code ec;
    // A `name` with subfolders gets them created as well. An error is ignored here and shows up
    // when the file cannot be written.
    std::filesystem::create_directories(path.parent_path(), ec);
    return path.string();
}

std::string Harness::goldenPath(const std::string& name) {
    return (std::filesystem::path(TC_HARNESS_SOURCE_DIR) / "tests" / "golden" / name).string();
}

ImageComparison Harness::matchesGolden(const std::string& name, const ImageTolerance& tolerance) {
    std::string actual = outputPath(name);
    // Stopping here keeps a picture left at the same path by an earlier run from being compared in
    // place of the missing one.
    if (!screenshot(actual)) {
        ImageComparison failed;
        failed.message = "no screenshot could be written to " + actual;
        return failed;
    }
    return compareWithGolden(actual, goldenPath(name), tolerance);
}

bool loadImageRgba(const std::string& path, int& width, int& height,
                   std::vector<std::uint8_t>& rgba) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    Image image;
    // The out parameters are assigned only after decoding succeeds, so on failure the caller's
    // values stay as they were.
    if (!image.initWithImageData(bytes.data(), bytes.size())) return false;
    width = image.width;
    height = image.height;
    rgba = std::move(image.rgba);
    return true;
}

ImageComparison compareImages(int width, int height, const std::vector<std::uint8_t>& actual,
                              int goldenWidth, int goldenHeight,
                              const std::vector<std::uint8_t>& golden,
                              const ImageTolerance& tolerance) {
    ImageComparison result;
    result.width = width;
    result.height = height;
    if (width != goldenWidth || height != goldenHeight) {
        result.message = "size " + std::to_string(width) + "x" + std::to_string(height) +
                         " differs from the golden's " + std::to_string(goldenWidth) + "x" +
                         std::to_string(goldenHeight);
        return result;
    }
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    // The loop below indexes both buffers up to `bytes`, and the fraction divides by the pixel
    // count, so short buffers and empty images must be turned away first.
    if (width <= 0 || height <= 0 || actual.size() != bytes || golden.size() != bytes) {
        result.message = "image buffers do not hold width x height pixels";
        return result;
    }
    for (std::size_t i = 0; i < bytes; i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(actual[i + c]) - int(golden[i + c])));
        result.maxChannelDelta = std::max(result.maxChannelDelta, worst);
        // A pixel counts once, by its worst channel, alpha included. With a tolerance of 24, a
        // difference of 24 passes and 25 counts.
        if (worst > tolerance.channel) ++result.differingPixels;
    }
    double fraction = double(result.differingPixels) / double(std::size_t(width) * height);
    // At 480 x 800 there are 384000 pixels, so a fraction of 0.002 lets 768 of them differ; 769
    // fail.
    result.match = fraction <= tolerance.fraction;
    if (!result.match) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "%lld pixels (%.3f%%) differ by more than %d (worst %d); %.3f%% allowed",
                      result.differingPixels, fraction * 100.0, tolerance.channel,
                      result.maxChannelDelta, tolerance.fraction * 100.0);
        result.message = text;
    }
    return result;
}

namespace {

bool updatingGoldens() {
    const char* env = std::getenv("TC_UPDATE_GOLDEN");
    // Only the exact value "1" turns updating on; "true" or "0" still compares.
    return env && std::string(env) == "1";
}

// The golden's pixels dimmed, with every differing pixel in red: where to look.
void writeDiffImage(const std::string& path, int width, int height,
                    const std::vector<std::uint8_t>& actual,
                    const std::vector<std::uint8_t>& golden, int channelTolerance) {
    std::vector<std::uint8_t> out(golden.size());
    // Only the golden's size bounds this loop, so `actual` must be at least as long; the caller
    // makes sure both images have the same dimensions.
    for (std::size_t i = 0; i + 3 < golden.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(actual[i + c]) - int(golden[i + c])));
        // The same test as in compareImages(), so the red pixels are exactly the counted ones.
        // Elsewhere a channel of 200 is dimmed to 50.
        if (worst > channelTolerance) {
            out[i] = 255, out[i + 1] = 0, out[i + 2] = 0;
        } else {
            for (int c = 0; c < 3; ++c) out[i + c] = std::uint8_t(golden[i + c] / 4);
        }
        out[i + 3] = 255;
    }
    Image::savePng(path, width, height, out);
}

}  // namespace

ImageComparison compareWithGolden(const std::string& actualPath, const std::string& goldenPath,
                                  const ImageTolerance& tolerance) {
    ImageComparison result;
    int w = 0, h = 0;
    std::vector<std::uint8_t> actual;
    if (!loadImageRgba(actualPath, w, h, actual)) {
        result.message = "cannot read the image " + actualPath;
        return result;
    }
    // Updating comes after the actual image was decoded, so an unreadable one does not replace a
    // golden, and before the golden is loaded, so it also works when there is none yet.
    if (updatingGoldens()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path(), ec);
        // This call sets `ec` anew, so the copy alone decides whether the update succeeded.
        std::filesystem::copy_file(actualPath, goldenPath,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        result.width = w;
        result.height = h;
        result.goldenUpdated = !ec;
        result.match = !ec;
        if (ec) result.message = "cannot write the golden " + goldenPath + ": " + ec.message();
        return result;
    }
    int gw = 0, gh = 0;
    std::vector<std::uint8_t> golden;
    if (!loadImageRgba(goldenPath, gw, gh, golden)) {
        result.message = "no golden at " + goldenPath + " (make it with TC_UPDATE_GOLDEN=1)";
        return result;
    }
    result = compareImages(w, h, actual, gw, gh, golden, tolerance);
    // Images of different sizes have no pixel-to-pixel mapping, so they get only the message.
    if (!result.match && w == gw && h == gh) {
        std::filesystem::path diff(actualPath);
        // The diff lands beside the actual image: menu.png gives menu.diff.png.
        diff.replace_extension(".diff.png");
        writeDiffImage(diff.string(), w, h, actual, golden, tolerance.channel);
        result.diffImagePath = diff.string();
        result.message += "; diff image: " + result.diffImagePath;
    }
    return result;
}

}  // namespace eng::test
