// Which renderer the window should use, decided without loading the GL driver into the game.
// Creating SDL's accelerated renderer loads the whole GL stack (Mesa with LLVM is some 50 MB
// resident) and it stays mapped after the renderer is destroyed. Under a GL that rasterises on
// the CPU (llvmpipe) the window is better off with SDL's software renderer, so the question is
// asked in a short-lived child process, the same program started again, and only its answer
// comes back. A child that cannot run or does not answer leaves the decision to the game's
// own process, as before.
#pragma once

#include <sys/types.h>

struct SDL_Renderer;

namespace plat {

enum class GlKind {
    Hardware,  // the GL draws on a GPU: use the accelerated renderer
    Software,  // it rasterises on the CPU: SDL's software renderer is cheaper
    Unknown,   // the child did not say (or made no GL context); ask in this process
};

// The answer as the child writes it and the parent reads it ("hardware\n" and so on);
// Unknown for anything else.
GlKind glKindFromAnswer(const char* text, int length);

// Mesa's CPU rasterisers behind a GL renderer made in this process.
bool glDrawsInSoftware(SDL_Renderer* renderer);

class RendererProbe {
public:
    RendererProbe() = default;
    ~RendererProbe();  // ends and reaps a child still running
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;

    // Starts the child, which opens a hidden window on the same display through the same
    // video driver (null: the one SDL would choose) and answers; returns at once, so the child
    // works while the game loads. False when it could not be started.
    bool start(const char* videoDriver);
    bool started() const { return pid_ > 0; }
    // The child's answer, waiting at most `seconds` for it; Unknown when it could not be had.
    GlKind answer(double seconds);
    // Ends a child whose answer is not wanted any more.
    void cancel() { reap(true); }

private:
    void reap(bool stop);
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace plat
