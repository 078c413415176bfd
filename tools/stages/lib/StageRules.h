// Rules that look at a stage beside the others, or at its board as a shape: when two stages
// are the same puzzle to a player, the parts of a board, how far a board is from a plain
// round blob, and which of the designer's pictures a shape board draws. The generator keeps
// to them and the checker holds the committed stages to them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

// The same, part by part: one key per part of the board (a double board has two), in the
// order of boardParts (the left part first).
// No two parts anywhere in the game may share one: the halves of a double stage are puzzles
// of their own, as much as whole stages are.
std::vector<std::string> partArrangementKeys(const StageFiles& files);

// The outline of each part of the board, the same for outlines alike up to moves, quarter
// turns and mirror images, in the order of boardParts.
std::vector<std::string> partOutlineKeys(const StageFiles& files);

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

// Faults of parts (a whole stage, or one half of a double board) whose solved arrangement
// another part has already shown, in the order given; `repeats` counts them.
std::vector<std::string> partRepeatFaults(const std::vector<StageRef>& stages, int* repeats);

// Board outlines outside the shape mode (whose pictures have their own spacing rule): each at
// most once within a mode and at most twice in the whole game.
inline constexpr int kOutlineUsesPerMode = 1;
inline constexpr int kOutlineUsesInGame = 2;
// Keeps the uses of every outline, stage by stage, and says whether a stage may add its own.
class OutlineUses {
public:
    bool allows(int mode, const std::vector<std::string>& outlines) const;
    void add(int mode, const std::vector<std::string>& outlines);
    void remove(int mode, const std::vector<std::string>& outlines);  // undoes an add

private:
    std::map<std::string, int> inGame_;
    std::map<std::pair<int, std::string>, int> inMode_;
};
// Faults of stages whose board outline breaks those limits, in the order given; `shared`
// counts the outlines used more than once in the game.
std::vector<std::string> outlineFaults(const std::vector<StageRef>& stages, int* shared);

// The climb: per mode and block of kClimbBlock stages, the median search effort; it never
// falls from one block to the next, and the last block's is at least kLastBlockMargin times
// every other's. After stage kDeadEndsFrom - 1 of a mode every stage leads the search into
// a dead end somewhere (its effort is more than its pieces), and every block of the
// saw-tooth ends on its hardest stage.
inline constexpr int kClimbBlock = 50;
inline constexpr double kLastBlockMargin = 1.25;
inline constexpr int kDeadEndsFrom = 101;
// The median as the checker counts it: the middle one, the upper of the two in an even count.
std::uint64_t medianOf(std::vector<std::uint64_t> values);
// Whether a search of `effort` nodes over `pieces` pieces met no dead end at all.
inline bool freeOfDeadEnds(std::uint64_t effort, int pieces) {
    return effort <= static_cast<std::uint64_t>(pieces);
}
// Efforts and piece counts of one mode's stages, stage 1 first; `medians` gets the curve.
std::vector<std::string> climbFaults(int mode, const std::vector<std::uint64_t>& efforts,
                                     const std::vector<int>& pieces, int sawTooth,
                                     std::vector<std::uint64_t>* medians);

// Faults of shape stages (given in stage order) whose picture comes back within kPictureGap
// stages, or is none of the pictures; `used` counts the different pictures drawn and
// `comeBack` the stages that draw a picture too soon again.
std::vector<std::string> pictureFaults(const std::vector<StageRef>& shapeStages,
                                       const std::vector<Picture>& pictures, int* used,
                                       int* comeBack);

// "<mode> stage <n>", as every fault begins.
std::string stageName(int mode, int stage);

}  // namespace tc::stagetools
