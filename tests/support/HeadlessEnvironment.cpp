// Linked into every test executable: makes SDL pick its offscreen video and dummy audio
// drivers unless the caller chose others, so a test never opens a window or a sound device,
// however it is started (through CTest, by hand, or under a debugger).
#include <cstdlib>

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};
const HeadlessEnvironment headlessEnvironment;
}  // namespace
