// A grid cell or a cell offset, as whole numbers: x is the column (0..11 from the left), y the
// row (0..16 from the bottom). Offsets of a piece are taken from its pivot cell. Shared by the
// puzzle rules and the stage tools, which compare and sort cells, hence the ordering.
#pragma once

#include <compare>

namespace tc::rules {

struct Cell {
    int x = 0;
    int y = 0;
    auto operator<=>(const Cell&) const = default;
};

}  // namespace tc::rules
