#include "platform/sdl/RendererProbe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace plat {

namespace {

// The name of the GL of the context current on this thread; null without one.
const char* currentGlName() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    return getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
}

// Mesa's CPU rasterisers.
bool isSoftwareGl(const char* name) {
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, software)) return true;
    return false;
}

const char* answerText(GlKind kind) {
    switch (kind) {
        case GlKind::Hardware:
            return "hardware\n";
        case GlKind::Software:
            return "software\n";
        case GlKind::Unknown:
            break;
    }
    return "unknown\n";
}

#ifndef __EMSCRIPTEN__
// Set only in the environment of the child; its value must be exactly "1".
constexpr char kProbeVariable[] = "TILECRAFTER_RENDERER_PROBE";

// The child: whatever program linked this platform, started again with the probe's variable.
// It answers before main and leaves with _exit, so none of the program's own start-up runs
// and nothing it would save at exit is touched.
// A bare context is enough to read the GL's name; a whole renderer would also compile its
// shaders, which on a CPU rasteriser is most of the probe's time.
GlKind probeHere() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return GlKind::Unknown;
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!window) return GlKind::Unknown;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return GlKind::Unknown;
    const char* name = currentGlName();
    if (!name) return GlKind::Unknown;
    return isSoftwareGl(name) ? GlKind::Software : GlKind::Hardware;
}

struct ProbeChild {
    ProbeChild() {
        const char* asked = std::getenv(kProbeVariable);
        if (!asked || std::strcmp(asked, "1") != 0) return;
        const char* text = answerText(probeHere());
        ssize_t ignored = ::write(STDOUT_FILENO, text, std::strlen(text));
        (void)ignored;
        // The display connection and the GL context go with the process.
        _exit(0);
    }
};
const ProbeChild probeChild;

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}
#endif

}  // namespace

GlKind glKindFromAnswer(const char* text, int length) {
    if (!text || length <= 0) return GlKind::Unknown;
    std::string answer(text, std::size_t(length));
    for (GlKind kind : {GlKind::Hardware, GlKind::Software})
        if (answer == answerText(kind)) return kind;
    return GlKind::Unknown;
}

bool glDrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    const char* name = currentGlName();
    return name && isSoftwareGl(name);
}

RendererProbe::~RendererProbe() {
    reap(true);
}

bool RendererProbe::start(const char* videoDriver) {
#ifdef __EMSCRIPTEN__
    (void)videoDriver;
    return false;
#else
    if (pid_ > 0) return true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copy open across exec; the GL driver's complaints go nowhere.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const std::string mark = std::string(kProbeVariable) + "=";
    const std::string driverMark = "SDL_VIDEODRIVER=";
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        bool replaced =
            std::strncmp(*e, mark.c_str(), mark.size()) == 0 ||
            (videoDriver && std::strncmp(*e, driverMark.c_str(), driverMark.size()) == 0);
        if (!replaced) entries.emplace_back(*e);
    }
    entries.push_back(mark + "1");
    if (videoDriver) entries.push_back(driverMark + videoDriver);
    std::vector<char*> env;
    for (std::string& entry : entries) env.push_back(entry.data());
    env.push_back(nullptr);
    char name[] = "tilecrafter-renderer-probe";
    char* argv[] = {name, nullptr};

    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return false;
    }
    pid_ = pid;
    fd_ = fds[0];
    return true;
#endif
}

GlKind RendererProbe::answer(double seconds) {
#ifdef __EMSCRIPTEN__
    (void)seconds;
    return GlKind::Unknown;
#else
    if (pid_ <= 0) return GlKind::Unknown;
    char text[32];
    int length = 0;
    bool ended = false;
    const double until = monotonicSeconds() + seconds;
    while (!ended && length < int(sizeof text)) {
        double left = until - monotonicSeconds();
        if (left <= 0) break;
        pollfd wait{fd_, POLLIN, 0};
        int ready = ::poll(&wait, 1, int(left * 1000.0) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t got = ::read(fd_, text + length, sizeof text - std::size_t(length));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
        } else {
            length += int(got);
        }
    }
    // A child that answered has ended or is about to; one that did not is stopped.
    reap(!ended);
    return ended ? glKindFromAnswer(text, length) : GlKind::Unknown;
#endif
}

void RendererProbe::reap(bool stop) {
#ifndef __EMSCRIPTEN__
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return;
    if (stop) ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
#else
    (void)stop;
#endif
}

}  // namespace plat
