// The twelve pentominoes and their rectangle puzzles: the solver's yardstick, shared by the
// solver tests and the solver benchmark.
#pragma once

#include <cstdint>

#include "tools/stages/lib/ExactCover.h"

namespace tc::stagetools {

// F, I, L, N, P, T, U, V, W, X, Y, Z, each one required piece; turns and mirrors allowed.
CoverProblem pentominoRectangle(int width, int height);

struct RectangleCount {
    std::uint64_t all = 0;
    std::uint64_t upToSymmetry = 0;  // solutions that are not turns or mirror images of another
    std::uint64_t nodes = 0;
};
// Every solution, found one by one.
RectangleCount countPentominoRectangle(int width, int height);
// The same counts from a quarter of the search: the X pentomino, which looks the same under
// every symmetry of the rectangle, is kept in one quarter of it, and each solution found
// stands for its turned and mirrored copies, which are then made and told apart.
RectangleCount countPentominoRectangleBySymmetry(int width, int height);

}  // namespace tc::stagetools
