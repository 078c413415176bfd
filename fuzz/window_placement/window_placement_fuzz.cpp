// libFuzzer target for the window's remembered place (window.txt in the data folder): any
// bytes are handled without a crash; a placement that is taken is in range, is written back
// as the same placement, and opens the window whole on a display that holds it.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <string_view>

#include "fuzz/common/FuzzSupport.h"
#include "platform/sdl/WindowPlacement.h"

using tcfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<plat::WindowPlacement> placement = plat::parsePlacement(text);
    if (!placement) return 0;
    check(placement->inRange(), "a taken placement is in range");
    std::optional<plat::WindowPlacement> again =
        plat::parsePlacement(plat::formatPlacement(*placement));
    check(again && *again == *placement, "a taken placement reads back the same");
    const plat::ScreenRect& w = placement->windowed;
    plat::OpeningPlacement open =
        plat::placementToOpen(placement, {{w.x - 1, w.y - 1, w.width + 2, w.height + 2}});
    check(open.restored && open.windowed == w, "a display that holds the place gets it");
    check(open.fullscreen == placement->fullscreen, "fullscreen is kept");
    return 0;
}
