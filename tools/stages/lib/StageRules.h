// Rules that look at a stage beside the others, or at its board as a shape: when two stages
// are the same puzzle to a player, the parts of a board, how far a board is from a plain
// round blob, and which of the designer's pictures a shape board draws. The generator keeps
// to them and the checker holds the committed stages to them.
#pragma once

#include <string>
#include <vector>

#include "tools/stages/lib/DesignInputs.h"
#include "tools/stages/lib/StageExam.h"

namespace tc::stagetools {

// The separate parts of a board (4-connected), each as its cells in sorted order.
std::vector<std::vector<Cell>> boardParts(const stage::BoardMask& board);

// The same for two stages whose solved arrangements (board and real pieces) are the same up
// to translation, quarter turns and mirror images, part by part: a player meets the same
// puzzle in a mirrored or turned stage, whether the mode turns pieces or not. The extra
// piece of trick and fusion is left out, so two stages that differ only in it are the same.
std::string arrangementKey(const StageFiles& files);

// How a board differs from a round blob.
struct BoardFigures {
    double hullGap = 0;  // share of its parts' convex hulls that is not board
    int holes = 0;       // closed regions of off-board cells inside it
    double arms = 0;     // share of its cells in no 2 x 2 square of board cells
};
BoardFigures boardFigures(const stage::BoardMask& board);

// A board counts as shaped when one of the figures stands out from a blob.
inline constexpr double kShapedHullGap = 0.25;
inline constexpr double kShapedArms = 0.20;
bool isShaped(const BoardFigures& f);

// The figures of a block of stages (50 in the checker's report).
struct BlockVariety {
    int stages = 0;
    double hullGap = 0;    // mean
    double withHoles = 0;  // share of boards with a hole
    double arms = 0;       // mean
    double shaped = 0;     // share of boards that are shaped
};
BlockVariety blockVariety(const std::vector<BoardFigures>& boards);

// The checker fails a block of a mode with generated boards (all but shape) that falls below
// this share of shaped boards: a run of similar round blobs.
inline constexpr double kMinShapedShare = 0.40;
inline constexpr int kVarietyBlock = 50;

// Shape mode: no picture nor its mirror image again within this many stages, and at least
// this many different pictures in the mode.
inline constexpr int kPictureGap = 20;
inline constexpr int kMinPictures = 150;

// Pictures that are letters or digits are never mirrored: a mirrored letter is a mistake.
bool pictureIsGlyph(const Picture& p);

// The designer's picture a board draws, by its index in `pictures`, or -1: the board is the
// picture or its mirror image, moved anywhere.
class PictureIndex {
public:
    explicit PictureIndex(const std::vector<Picture>& pictures);
    int find(const std::vector<Cell>& boardCells) const;
    // Pictures that are another's copy, turned or mirrored ("a" is the same as "b").
    const std::vector<std::string>& repeats() const { return repeats_; }

private:
    std::vector<std::pair<Shape, int>> shapes_;  // sorted by shape
    std::vector<std::string> repeats_;
};

// One stage as the cross-stage rules see it.
struct StageRef {
    int mode = 0;
    int stage = 0;
    const StageFiles* files = nullptr;
};

// Faults of stages that repeat an earlier one (in the order given) in any mode: each names the
// stage and the stage it repeats. `duplicates` counts them.
std::vector<std::string> duplicateFaults(const std::vector<StageRef>& stages, int* duplicates);

// Faults of shape stages (given in stage order) whose picture comes back within kPictureGap
// stages, or is none of the pictures; `used` counts the different pictures drawn and
// `comeBack` the stages that draw a picture too soon again.
std::vector<std::string> pictureFaults(const std::vector<StageRef>& shapeStages,
                                       const std::vector<Picture>& pictures, int* used,
                                       int* comeBack);

// "<mode> stage <n>", as every fault begins.
std::string stageName(int mode, int stage);

}  // namespace tc::stagetools
