/*
 * Builds the twelve-piece rectangle puzzles and counts their solutions in two ways. Both counts
 * turn each solution into a letter grid and keep the smallest of its four images, so mirrored and
 * half-turned copies fall together in one set. The plain count takes its total straight from the
 * solver. The other limits where one piece may lie, then rebuilds the total from the images of
 * what was found.
 */
#include "tools/stages/lib/Pentominoes.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>

namespace tc::stagetools {

// Rows are written top first while y points up, so y counts down to 0 at the last row: {"####",
// "#..."} gives (0..3, 1) and (0, 0).
static Shape fromRows(std::initializer_list<const char*> rows) {
    Shape s;
    int y = static_cast<int>(rows.size());
    for (const char* row : rows) {
        --y;
        for (int x = 0; row[x]; ++x)
            if (row[x] == '#') s.push_back({x, y});
    }
    return normalized(s);
}

// Counted from 0; reordering the list without changing this would put the quarter limit on another
// piece.
static constexpr int kX = 9;  // the X pentomino's place in the list below

CoverProblem pentominoRectangle(int width, int height) {
    CoverProblem p;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) p.board.push_back({x, y});
    p.turns = Turns::quarterAndMirror;
    for (const Shape& s : {
             fromRows({".##", "##.", ".#."}),  // F
             fromRows({"#####"}),              // I
             fromRows({"####", "#..."}),       // L
             fromRows({"###.", "..##"}),       // N
             fromRows({"##", "##", "#."}),     // P
             fromRows({"###", ".#.", ".#."}),  // T
             fromRows({"#.#", "###"}),         // U
             fromRows({"#..", "#..", "###"}),  // V
             fromRows({"#..", "##.", ".##"}),  // W
             fromRows({".#.", "###", ".#."}),  // X
             fromRows({"####", ".#.."}),       // Y
             fromRows({"##.", ".#.", ".##"}),  // Z
         })
        p.pieces.push_back({s, 1, true, {}});
    return p;
}

namespace {

// A solution as a string of piece letters, row by row, and its images under the rectangle's
// four symmetries (identity, the two mirrors, the half turn).
struct Images {
    int width, height;

    std::string grid(const std::vector<PlacedPiece>& placed) const {
        std::string g(width * height, ' ');
        for (const PlacedPiece& p : placed)
            for (const Cell& c : p.cells) g[c.y * width + c.x] = static_cast<char>('A' + p.type);
        return g;
    }

    std::string image(const std::string& g, bool flipX, bool flipY) const {
        std::string out(g.size(), ' ');
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[y * width + x] =
                    g[(flipY ? height - 1 - y : y) * width + (flipX ? width - 1 - x : x)];
        return out;
    }

    // Bit 0 of k flips x and bit 1 flips y, so k = 3 is the half turn. Four images are enough: the
    // pieces fill 60 cells, which is never a square, so quarter turns cannot map the board onto
    // itself.
    std::string smallestImage(const std::string& g) const {
        std::string best = g;
        for (int k = 1; k < 4; ++k) best = std::min(best, image(g, k & 1, k & 2));
        return best;
    }
};

}  // namespace

RectangleCount countPentominoRectangle(int width, int height) {
    const CoverProblem problem = pentominoRectangle(width, height);
    CoverSolver solver(problem);
    const Images images{width, height};
    std::set<std::string> distinct;
    auto sink = [&](const std::vector<PlacedPiece>& placed) {
        distinct.insert(images.smallestImage(images.grid(placed)));
        return true;
    };
    const CoverResult r = solver.solve(0, sink);
    return {r.solutions, distinct.size(), r.nodes};
}

RectangleCount countPentominoRectangleBySymmetry(int width, int height) {
    CoverProblem problem = pentominoRectangle(width, height);
    // The X's centre in the lower left quarter, its middle lines included: every solution has
    // at least one image with the X there.
    problem.pieces[kX].allowed = [width, height](const std::vector<Cell>& cells) {
        // The five x values of an X add up to five times its centre's x, so the division is exact.
        // On a 10 by 6 board the centre may have x up to 4 and y up to 2.
        int sx = 0, sy = 0;
        for (const Cell& c : cells) sx += c.x, sy += c.y;
        return 2 * (sx / 5) <= width - 1 && 2 * (sy / 5) <= height - 1;
    };
    CoverSolver solver(problem);
    const Images images{width, height};
    std::unordered_set<std::string> all;
    std::set<std::string> distinct;
    auto sink = [&](const std::vector<PlacedPiece>& placed) {
        const std::string g = images.grid(placed);
        // With an odd side the X can sit on a middle line, where a solution and its mirror image
        // both pass the limit. The second one is already in the set and is skipped.
        if (all.count(g)) return true;
        distinct.insert(images.smallestImage(g));
        for (int k = 0; k < 4; ++k) all.insert(images.image(g, k & 1, k & 2));
        return true;
    };
    const CoverResult r = solver.solve(0, sink);
    // The total is the size of the set, not the solver's count, which covers only the limited
    // search; the nodes are those of that smaller search.
    return {all.size(), distinct.size(), r.nodes};
}

}  // namespace tc::stagetools
