// Where the window was when the player last closed the game: its size and position while
// windowed and whether it was fullscreen, kept in a small file of its own in the data folder
// and given back at the next start when it still fits one of the displays. Plain logic, no
// SDL: the platform hands in the displays it sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A rectangle in the desktop's pixels (the window's client area, or a display's bounds).
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(const ScreenRect& other) const;
    bool operator==(const ScreenRect&) const = default;
};

struct WindowPlacement {
    ScreenRect windowed;  // the window's place when not fullscreen
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;

    // The limits a stored placement must keep to be believed: smaller windows could not be
    // found or used again, larger ones are no screen of today.
    static constexpr int kMinSide = 120;
    static constexpr int kMaxSide = 16384;
    static constexpr int kMaxOffset = 65536;
    bool inRange() const;
};

// The file's name in the data folder.
inline constexpr const char* kWindowPlacementFile = "window.txt";
// Files larger than this are not a placement of ours and are not read.
inline constexpr std::size_t kWindowPlacementReadLimit = 4096;

// "x y width height fullscreen" as keyed lines the player can read.
std::string formatPlacement(const WindowPlacement& placement);
// The placement the text holds, or nothing when it is damaged, incomplete or out of range.
std::optional<WindowPlacement> parsePlacement(std::string_view text);

// What the window opens with at start.
struct OpeningPlacement {
    bool restored = false;  // false: the default placement (centred, the asked size)
    ScreenRect windowed;    // with restored: where the window opens
    bool fullscreen = false;
};
// Decides from the stored placement and the displays' bounds: the stored windowed place
// when it lies whole on one display; fullscreen whenever it was, even when the windowed
// place no longer fits (it then opens at the default place and goes fullscreen from there).
OpeningPlacement placementToOpen(const std::optional<WindowPlacement>& stored,
                                 const std::vector<ScreenRect>& displays);

// Reads and writes the file in `folder` (which ends with '/'); reading never fails loudly:
// a missing or damaged file is no placement.
std::optional<WindowPlacement> loadPlacement(const std::string& folder);
bool savePlacement(const std::string& folder, const WindowPlacement& placement);

}  // namespace plat
