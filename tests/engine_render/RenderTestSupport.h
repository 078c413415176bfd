// Shared pieces of the rendering tests: a software renderer on a plain surface (no display
// needed), a throw-away folder for fixture files, and PNG fixtures drawn from a function.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/asset/Image.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/render/View.h"
#include "tests/support/TempDir.h"

namespace rt {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

inline bool near(const Rgba& a, const Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// A view whose frame size the test sets directly.
class TestView : public eng::View {
public:
    TestView(float frameW, float frameH) : View("test") {
        setFrameSize(frameW, frameH);
        setDesignResolutionSize(480, 800, eng::ResolutionPolicy::ExactFit);
    }
};

// An RGBA surface with SDL's software renderer drawing into it.
class Canvas {
public:
    Canvas(int w, int h) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    }
    ~Canvas() {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    bool ok() const { return renderer_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    Rgba at(int x, int y) const {
        const auto* p = static_cast<const std::uint8_t*>(surface_->pixels) +
                        std::size_t(y) * surface_->pitch + std::size_t(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

using TempDir = tc::test::TempDir;

using PixelFn = std::function<Rgba(int x, int y)>;

inline std::vector<std::uint8_t> makePixels(int w, int h, const PixelFn& fn) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = fn(x, y);
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    return rgba;
}

inline void writePng(const std::string& path, int w, int h, const PixelFn& fn) {
    ASSERT_TRUE(eng::Image::savePng(path, w, h, makePixels(w, h, fn))) << path;
}

// Each test starts with empty caches so one test's atlas cannot satisfy another's lookups.
class CacheReset : public ::testing::Test {
protected:
    void SetUp() override {
        eng::TextureCache::getInstance()->removeAll();
        eng::SpriteFrameCache::getInstance()->removeAll();
    }
    void TearDown() override {
        eng::SpriteFrameCache::getInstance()->removeAll();
        eng::TextureCache::getInstance()->removeAll();
        eng::AutoreleasePool::instance().drain();
    }
};

}  // namespace rt
