// The stage designer's committed inputs: the seed, the per-mode difficulty curves and the
// pictures of the shape mode, read from assets/stages. The generator is a function of these
// files alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/stages/lib/Polyomino.h"

namespace tc::stagetools {

// One control point of a mode's curve; stages between two points take the values of the
// earlier point's block interpolated toward the next one.
struct CurvePoint {
    int stage = 1;
    double pieces = 3;    // real pieces
    double smallest = 2;  // cells of the smallest and largest piece
    double largest = 4;
};

struct ModeCurve {
    std::vector<CurvePoint> points;  // by stage
    int block = 10;                  // saw-tooth period: difficulty climbs within a block
};

struct StageParams {
    int pieces = 3;
    int smallest = 2;
    int largest = 4;
    int block = 10;
    int positionInBlock = 0;  // 0 .. block - 1
};

struct Picture {
    std::string name;
    std::vector<Cell> cells;  // y up, as on the grid
    int width = 0;
    int height = 0;
};

struct DesignInputs {
    std::uint64_t seed = 0;
    ModeCurve curves[6];
    std::vector<Picture> pictures;
};

// Throws std::runtime_error naming the file, line and fault.
DesignInputs readDesignInputs(const std::string& folder);

// Piece count and sizes are fixed per block, so a new piece count never arrives in the middle
// of a climb.
StageParams paramsFor(const ModeCurve& curve, int stage);

// Small fast generator for design decisions (splitmix64); the game's own rand() is replayed
// separately where the game uses it.
class DesignRandom {
public:
    explicit DesignRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int n) {
        return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n));
    }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(double p) { return (next() >> 11) * (1.0 / 9007199254740992.0) < p; }

private:
    std::uint64_t state_;
};

std::uint64_t mixSeed(std::uint64_t a, std::uint64_t b);

}  // namespace tc::stagetools
