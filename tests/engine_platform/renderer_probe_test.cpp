// The renderer question asked in a child process (this test program started again): its
// answer is the one the same question gets in this process, a child dropped before it answers
// is not left behind, and anything but a whole answer counts as none.
#include "platform/sdl/RendererProbe.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <fstream>
#include <string>

namespace plat {
namespace {

std::string childrenOfThisThread() {
    std::ifstream in("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    std::string text, pid;
    while (in >> pid) text += pid + " ";
    return text;
}

class RendererProbeChild : public testing::Test {
protected:
    void SetUp() override {
#ifdef __EMSCRIPTEN__
        GTEST_SKIP() << "a page starts no other process";
#endif
        before_ = childrenOfThisThread();
    }
    std::string before_;  // whatever another case may have left running
};

TEST_F(RendererProbeChild, AnswersAsARendererMadeHereWould) {
    RendererProbe probe;
    ASSERT_TRUE(probe.start(nullptr));
    // A wait, not a measure: the child is a whole program on a machine that may be loaded.
    const GlKind answer = probe.answer(120);
    ASSERT_NE(answer, GlKind::Unknown);
    EXPECT_EQ(childrenOfThisThread(), before_);

#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps allocations to the end and is unloaded before the leak check, which then
    // cannot tell its stacks from ours: what this thread allocates from here is left out.
    __lsan_disable();
#endif
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    EXPECT_NE(renderer, nullptr) << "the child made a GL context, so a GL renderer can be made";
    EXPECT_EQ(answer, glDrawsInSoftware(renderer) ? GlKind::Software : GlKind::Hardware);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

TEST_F(RendererProbeChild, DroppedBeforeItsAnswerIsNotLeftBehind) {
    {
        RendererProbe probe;
        ASSERT_TRUE(probe.start(nullptr));
        EXPECT_NE(childrenOfThisThread(), before_);
    }
    EXPECT_EQ(childrenOfThisThread(), before_);
    // Never started: nothing to wait for.
    RendererProbe idle;
    EXPECT_EQ(idle.answer(0.1), GlKind::Unknown);
}

TEST(RendererProbe, OnlyAWholeAnswerCounts) {
    const struct {
        const char* text;
        GlKind kind;
    } cases[] = {
        {"software\n", GlKind::Software},
        {"hardware\n", GlKind::Hardware},
        {"none\n", GlKind::Unknown},
        {"software", GlKind::Unknown},
        {"soft", GlKind::Unknown},
        {"hardware\nsoftware\n", GlKind::Unknown},
        {"", GlKind::Unknown},
        {"unknown\n", GlKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glKindFromAnswer(c.text, int(std::string(c.text).size())), c.kind) << c.text;
    EXPECT_EQ(glKindFromAnswer(nullptr, 5), GlKind::Unknown);
}

}  // namespace
}  // namespace plat
