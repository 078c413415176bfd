/*
 * Turns a window placement into a short keyed text and back, and picks what the window opens with.
 * Saving checks the limits, formats the values and hands the text to an atomic write. Loading
 * reads a file of bounded size, and the parser gives a complete placement or nothing, so half-read
 * values never reach the caller. placementToOpen then weighs the result against the displays.
 * Saving and parsing share the inRange limits, so what was saved passes them again when read.
 */
#include "platform/sdl/WindowPlacement.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "engine/asset/FileUtils.h"

namespace plat {

namespace {

// The parser compares this whole line, so changing it makes every file saved before count as no
// placement.
constexpr const char* kHeader = "tilecrafter window 1";

// One whole decimal number, optionally negative, nothing else.
bool readInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // Overflow is reported through ec. Parsing stops at the first foreign character, so "12px"
    // leaves ptr at the p and fails, although out already holds 12 by then.
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool ScreenRect::contains(const ScreenRect& other) const {
    // In 64 bits: stored offsets plus sizes must not wrap.
    const std::int64_t right = std::int64_t(x) + width, bottom = std::int64_t(y) + height;
    const std::int64_t otherRight = std::int64_t(other.x) + other.width;
    const std::int64_t otherBottom = std::int64_t(other.y) + other.height;
    // Shared edges count as inside: a window 1920 wide at x 0 fits a display 1920 wide at x 0.
    return other.x >= x && other.y >= y && otherRight <= right && otherBottom <= bottom;
}

bool WindowPlacement::inRange() const {
    auto side = [](int v) { return v >= kMinSide && v <= kMaxSide; };
    auto offset = [](int v) { return v >= -kMaxOffset && v <= kMaxOffset; };
    return side(windowed.width) && side(windowed.height) && offset(windowed.x) &&
           offset(windowed.y);
}

// The keys must match the parser's table, and the last line needs its newline too, or
// parsePlacement refuses the text.
std::string formatPlacement(const WindowPlacement& p) {
    std::string text = std::string(kHeader) + "\n";
    text += "x " + std::to_string(p.windowed.x) + "\n";
    text += "y " + std::to_string(p.windowed.y) + "\n";
    text += "width " + std::to_string(p.windowed.width) + "\n";
    text += "height " + std::to_string(p.windowed.height) + "\n";
    text += std::string("fullscreen ") + (p.fullscreen ? "1" : "0") + "\n";
    return text;
}

std::optional<WindowPlacement> parsePlacement(std::string_view text) {
    if (text.size() > kWindowPlacementReadLimit) return std::nullopt;
    WindowPlacement p;
    struct Field {
        const char* name;
        int* value;
        bool seen;
    };
    int fullscreen = -1;
    // The entries point into p and fullscreen, so readInt fills the result directly; lines may
    // come in any order.
    Field fields[] = {{"x", &p.windowed.x, false},
                      {"y", &p.windowed.y, false},
                      {"width", &p.windowed.width, false},
                      {"height", &p.windowed.height, false},
                      {"fullscreen", &fullscreen, false}};
    bool headerSeen = false;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        // A last line without its newline was cut short by whatever ended the write.
        if (newline == std::string_view::npos) return std::nullopt;
        std::string_view line = trimmed(text.substr(0, newline));
        // Consumed before the checks below, so the continue for a blank line still moves on.
        text.remove_prefix(newline + 1);
        if (line.empty()) continue;
        if (!headerSeen) {
            if (line != kHeader) return std::nullopt;
            headerSeen = true;
            continue;
        }
        std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        // Splits at the first space and trims the rest: "x  5" gives the name "x" and the value
        // "5".
        std::string_view name = line.substr(0, space), value = trimmed(line.substr(space + 1));
        bool known = false;
        for (Field& f : fields) {
            if (name != f.name) continue;
            // A repeated key refuses the whole text instead of letting the last one win.
            if (f.seen || !readInt(value, *f.value)) return std::nullopt;
            f.seen = known = true;
        }
        if (!known) return std::nullopt;
    }
    for (const Field& f : fields)
        if (!f.seen) return std::nullopt;
    if (fullscreen != 0 && fullscreen != 1) return std::nullopt;
    p.fullscreen = fullscreen == 1;
    if (!p.inRange()) return std::nullopt;
    return p;
}

OpeningPlacement placementToOpen(const std::optional<WindowPlacement>& stored,
                                 const std::vector<ScreenRect>& displays) {
    OpeningPlacement open;
    if (!stored || !stored->inRange()) return open;
    // Taken before the displays are looked at, so it holds even when none of them fits.
    open.fullscreen = stored->fullscreen;
    for (const ScreenRect& display : displays) {
        if (display.width <= 0 || display.height <= 0) continue;
        // One display must hold the whole window. With displays 1920 wide at x 0 and x 1920, a
        // window at x 1800 and 800 wide ends at 2600: too far right for the first, too far left
        // for the second, so restored stays false.
        if (display.contains(stored->windowed)) {
            open.restored = true;
            open.windowed = stored->windowed;
            break;
        }
    }
    return open;
}

std::optional<WindowPlacement> loadPlacement(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (eng::FileUtils::readFile(folder + kWindowPlacementFile, kWindowPlacementReadLimit, bytes) !=
        eng::FileUtils::ReadStatus::ok)
        return std::nullopt;
    return parsePlacement(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool savePlacement(const std::string& folder, const WindowPlacement& placement) {
    // Refusing here leaves an earlier file as it was.
    if (folder.empty() || !placement.inRange()) return false;
    return eng::FileUtils::writeFileAtomically(folder + kWindowPlacementFile,
                                               formatPlacement(placement));
}

}  // namespace plat
