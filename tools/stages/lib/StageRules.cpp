/*
 * Judges stages as a set: whether puzzles, parts, outlines or pictures repeat, how varied the
 * boards are and whether the effort climbs. boardParts splits a board into connected parts, and
 * partKey turns each part into a text that is equal for all its turns and mirror images, so
 * repeats are found by map lookup. The fault functions walk the stages in the order given and
 * report a later one against an earlier one, so that order decides which stage is blamed.
 * OutlineUses keeps the same kind of tally as a running state, to be asked before a stage is
 * added.
 */
#include "tools/stages/lib/StageRules.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "tools/stages/lib/StageReader.h"

namespace tc::stagetools {

using namespace tc::stage;

namespace {

// Only cells that share a side are neighbours. Cells touching at a corner belong to different
// parts, and a gap at a corner does not join two empty regions.
constexpr Cell kSides[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Symmetry t of the square (0..7): t & 4 mirrors, then t & 3 quarter turns clockwise.
Cell transformed(Cell c, int t) {
    // The mirror comes before the turns, which makes the eight values of t eight different
    // symmetries. For t = 5 the cell (1, 0) is mirrored to (-1, 0) and then turned to (0, 1).
    if (t & 4) c.x = -c.x;
    for (int q = 0; q < (t & 3); ++q) c = {c.y, -c.x};
    return c;
}

// One part, its cells labelled by piece: the smallest of its eight images, each moved to the
// origin, read row by row, with the pieces renumbered in the order they are met.
std::string partKey(const std::vector<std::pair<Cell, int>>& cells) {
    // Two dominoes, one lying and one standing, both end as "0,0:0;0,1:0;", because the standing
    // image is the smaller text. The order is that of strings, not of numbers, which is enough as
    // long as every key is chosen the same way.
    std::string best;
    for (int t = 0; t < 8; ++t) {
        std::vector<std::pair<Cell, int>> image;
        int minX = 1 << 20, minY = 1 << 20;
        for (const auto& [c, label] : cells) {
            const Cell m = transformed(c, t);
            minX = std::min(minX, m.x), minY = std::min(minY, m.y);
            image.push_back({m, label});
        }
        // The cells must be sorted before numbering, or the key would depend on the order in which
        // the caller listed them.
        std::sort(image.begin(), image.end(), [](const auto& a, const auto& b) {
            return std::pair(a.first.y, a.first.x) < std::pair(b.first.y, b.first.x);
        });
        std::map<int, int> renumbered;
        std::string key;
        for (const auto& [c, label] : image) {
            // emplace leaves a known label alone and gives a new one the next free number, so
            // labels 7, 7, 3 become 0, 0, 1 and the level's own numbering drops out.
            const auto it = renumbered.emplace(label, static_cast<int>(renumbered.size())).first;
            key += std::to_string(c.x - minX) + "," + std::to_string(c.y - minY) + ":" +
                   std::to_string(it->second) + ";";
        }
        // The first image is taken without comparing, since no key is smaller than the empty
        // string best starts with.
        if (t == 0 || key < best) best = std::move(key);
    }
    return best;
}

// Twice the area of the convex hull of the cells' corners (monotone chain, whole numbers).
long hullArea2(const std::vector<Cell>& cells) {
    // Corners are used instead of cell centres so that the hull encloses the whole cells: a single
    // cell gives 2, twice its area of 1. At least one cell is needed, which each part from
    // boardParts has.
    std::vector<Cell> points;
    for (const Cell& c : cells)
        for (const Cell& d : {Cell{0, 0}, Cell{1, 0}, Cell{0, 1}, Cell{1, 1}})
            points.push_back({c.x + d.x, c.y + d.y});
    std::sort(points.begin(), points.end());
    // Neighbouring cells share corners, and the chain expects each point once.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    auto cross = [](const Cell& o, const Cell& a, const Cell& b) {
        return long(a.x - o.x) * (b.y - o.y) - long(a.y - o.y) * (b.x - o.x);
    };
    std::vector<Cell> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back starts at the last point but one, as the last already ends the lower chain. The
    // bound lower keeps that chain from being popped.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back ends on the starting point again, so the final entry is a repeat and goes.
    hull.resize(k > 0 ? k - 1 : 0);
    long area2 = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Cell& a = hull[i];
        const Cell& b = hull[(i + 1) % hull.size()];
        // Shoelace sum. For an L of three cells the hull is (0,0), (2,0), (2,1), (1,2), (0,2) and
        // the sum is 7, an area of 3.5.
        area2 += long(a.x) * b.y - long(b.x) * a.y;
    }
    return area2 < 0 ? -area2 : area2;
}

}  // namespace

// Flood fill from each cell not yet seen. A cell is marked when it is put on the open list, not
// when it is taken off, so it cannot enter twice.
std::vector<std::vector<Cell>> boardParts(const BoardMask& board) {
    std::vector<std::vector<Cell>> parts;
    std::vector<bool> seen(kCellCount, false);
    for (const Cell& start : boardCells(board)) {
        if (seen[cellIndex(start.x, start.y)]) continue;
        std::vector<Cell> part, open{start};
        seen[cellIndex(start.x, start.y)] = true;
        while (!open.empty()) {
            const Cell c = open.back();
            open.pop_back();
            part.push_back(c);
            for (const Cell& s : kSides) {
                const Cell n{c.x + s.x, c.y + s.y};
                // isBoardCell is asked first, so cellIndex is only worked out for cells of the
                // board and never for a neighbour beyond the edge.
                if (!board.isBoardCell(n.x, n.y) || seen[cellIndex(n.x, n.y)]) continue;
                seen[cellIndex(n.x, n.y)] = true;
                open.push_back(n);
            }
        }
        // Sorting removes the traces of the fill order, so the same part always lists its cells
        // alike.
        std::sort(part.begin(), part.end());
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string arrangementKey(const StageFiles& files) {
    std::string key;
    std::vector<std::string> keys = partArrangementKeys(files);
    // With the part keys sorted, a double board whose halves have changed places gets the same
    // key. Each part is also turned by itself, so the halves may be turned differently and still
    // match.
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys) key += k + "|";
    return key;
}

std::vector<std::string> partArrangementKeys(const StageFiles& files) {
    std::vector<std::string> keys;
    for (const auto& part : boardParts(files.board)) {
        std::vector<std::pair<Cell, int>> labelled;
        for (const Cell& c : part)
            labelled.push_back({c, pieceOfCellValue(files.level.at(c.x, c.y))});
        keys.push_back(partKey(labelled));
    }
    return keys;
}

std::vector<std::string> partOutlineKeys(const StageFiles& files) {
    std::vector<std::string> keys;
    for (const auto& part : boardParts(files.board)) {
        std::vector<std::pair<Cell, int>> unlabelled;
        // One label for all cells leaves only the outline in the key, whatever pieces cover it.
        for (const Cell& c : part) unlabelled.push_back({c, 0});
        keys.push_back(partKey(unlabelled));
    }
    return keys;
}

BoardFigures boardFigures(const BoardMask& board) {
    BoardFigures f;
    const auto parts = boardParts(board);
    long hull2 = 0, cells = 0;
    for (const auto& part : parts) {
        // The hull is taken for each part alone, so the space between the parts of a double board
        // does not count as a gap.
        hull2 += hullArea2(part);
        cells += static_cast<long>(part.size());
    }
    // An empty board keeps the default figures; the divisions below need at least one cell.
    if (cells == 0) return f;
    // hull2 is twice the area, hence the factor 2. The L of three cells gives 1 - 6 / 7, about
    // 0.14, and a full rectangle gives 0.
    f.hullGap = 1.0 - 2.0 * cells / hull2;

    // Holes: off-board regions that the outside of the grid does not reach.
    constexpr int W = kColumns + 2, H = kRows + 2;
    // The grid gets a border one cell wide, so coordinates from -1 to kColumns and kRows map to
    // valid places.
    auto at = [](int x, int y) { return (y + 1) * W + (x + 1); };
    std::vector<int> region(W * H, 0);  // 0 unseen, 1 outside, 2.. holes
    auto flood = [&](int x0, int y0, int mark) {
        std::vector<Cell> open{{x0, y0}};
        region[at(x0, y0)] = mark;
        while (!open.empty()) {
            const Cell c = open.back();
            open.pop_back();
            for (const Cell& s : kSides) {
                const Cell n{c.x + s.x, c.y + s.y};
                // The limits must be tested before at() is used, as a step beyond the border would
                // index outside region.
                if (n.x < -1 || n.x > kColumns || n.y < -1 || n.y > kRows) continue;
                if (board.isBoardCell(n.x, n.y) || region[at(n.x, n.y)]) continue;
                region[at(n.x, n.y)] = mark;
                open.push_back(n);
            }
        }
    };
    // The border is free of board cells and runs all the way round, so one fill from its corner
    // reaches every open region at the edge. What is still unmarked afterwards is enclosed.
    flood(-1, -1, 1);
    for (int x = 0; x < kColumns; ++x)
        for (int y = 0; y < kRows; ++y)
            if (!board.isBoardCell(x, y) && !region[at(x, y)]) flood(x, y, 2 + f.holes++);

    // Arms: cells that no 2 x 2 square of board cells covers.
    int thin = 0;
    for (const auto& part : parts) {
        for (const Cell& c : part) {
            bool inSquare = false;
            // Tries the four squares that contain the cell, with the cell in each corner in turn.
            // A full square of four with one cell attached has one thin cell in five, so arms is
            // 0.2.
            for (int dx = -1; dx <= 0 && !inSquare; ++dx)
                for (int dy = -1; dy <= 0 && !inSquare; ++dy)
                    inSquare = board.isBoardCell(c.x + dx, c.y + dy) &&
                               board.isBoardCell(c.x + dx + 1, c.y + dy) &&
                               board.isBoardCell(c.x + dx, c.y + dy + 1) &&
                               board.isBoardCell(c.x + dx + 1, c.y + dy + 1);
            thin += inSquare ? 0 : 1;
        }
    }
    f.arms = double(thin) / cells;
    return f;
}

// One trait is enough: a wide hull gap, a hole or many thin cells.
bool isShaped(const BoardFigures& f) {
    return f.hullGap >= kShapedHullGap || f.holes > 0 || f.arms >= kShapedArms;
}

BlockVariety blockVariety(const std::vector<BoardFigures>& boards) {
    BlockVariety v;
    v.stages = static_cast<int>(boards.size());
    if (boards.empty()) return v;
    for (const BoardFigures& f : boards) {
        v.hullGap += f.hullGap;
        v.withHoles += f.holes > 0 ? 1 : 0;
        v.arms += f.arms;
        v.shaped += isShaped(f) ? 1 : 0;
    }
    // Turns the four sums into averages; for the two counts that is a share, so 3 stages with
    // holes out of 12 give 0.25. The early return for an empty list keeps the divisor above 0.
    for (double* x : {&v.hullGap, &v.withHoles, &v.arms, &v.shaped}) *x /= v.stages;
    return v;
}

bool pictureIsGlyph(const Picture& p) {
    return p.name.rfind("letter", 0) == 0 || p.name.rfind("digit", 0) == 0;
}

PictureIndex::PictureIndex(const std::vector<Picture>& pictures) {
    std::map<Shape, int> byCanonical;  // every turn and mirror image, for the repeat test
    for (int i = 0; i < static_cast<int>(pictures.size()); ++i) {
        const Shape shape = normalized(pictures[i].cells);
        shapes_.push_back({shape, i});
        // A picture may also appear mirrored, but a letter or digit only as drawn. A symmetric
        // picture is entered twice with the same index, which does not change what find returns.
        if (!pictureIsGlyph(pictures[i])) shapes_.push_back({mirrored(shape), i});
        // The first picture of a form stays in the map, so each later repeat is named against that
        // one.
        const auto [it, fresh] = byCanonical.emplace(canonical(shape, Turns::quarterAndMirror), i);
        if (!fresh)
            repeats_.push_back("picture \"" + pictures[i].name + "\" is picture \"" +
                               pictures[it->second].name + "\" again, turned or mirrored");
    }
    std::sort(shapes_.begin(), shapes_.end());
}

int PictureIndex::find(const std::vector<Cell>& boardCells) const {
    const Shape shape = normalized(boardCells);
    // The index -1 sorts before every real one, so the search lands on the first entry of the
    // shape and the lowest picture index wins. This relies on the sort at the end of the
    // constructor.
    const auto it = std::lower_bound(shapes_.begin(), shapes_.end(), std::pair(shape, -1));
    return it != shapes_.end() && it->first == shape ? it->second : -1;
}

std::string stageName(int mode, int stage) {
    return std::string(modeName(mode)) + " stage " + std::to_string(stage) + " (" +
           levelFileName(mode, stage) + ")";
}

std::vector<std::string> duplicateFaults(const std::vector<StageRef>& stages, int* duplicates) {
    std::vector<std::string> faults;
    std::map<std::string, const StageRef*> first;
    for (const StageRef& s : stages) {
        // The map keeps the first stage for each key, so a third copy is also reported against the
        // first. The pointers lead into stages and are used only during this call.
        const auto [it, fresh] = first.emplace(arrangementKey(*s.files), &s);
        if (fresh) continue;
        faults.push_back(stageName(s.mode, s.stage) + ": the same puzzle as " +
                         modeName(it->second->mode) + " stage " +
                         std::to_string(it->second->stage) +
                         " (board and pieces alike up to turns and mirror images)");
    }
    if (duplicates) *duplicates = static_cast<int>(faults.size());
    return faults;
}

// The stages must come in rising order, since the distance is the stage number minus that of the
// picture's last use.
std::vector<std::string> pictureFaults(const std::vector<StageRef>& shapeStages,
                                       const std::vector<Picture>& pictures, int* used,
                                       int* comeBack) {
    std::vector<std::string> faults;
    int soon = 0;
    const PictureIndex index(pictures);
    std::map<int, int> lastStage;  // picture -> last stage that drew it
    for (const StageRef& s : shapeStages) {
        const int p = index.find(boardCells(s.files->board));
        if (p < 0) {
            faults.push_back(stageName(s.mode, s.stage) +
                             ": the board is none of the shape pictures");
            continue;
        }
        const auto it = lastStage.find(p);
        // soon is raised only after the distance test has held, and the raised value is never 0,
        // so it counts without changing the condition.
        if (it != lastStage.end() && s.stage - it->second <= kPictureGap && ++soon)
            faults.push_back(stageName(s.mode, s.stage) + ": picture \"" + pictures[p].name +
                             "\" again after stage " + std::to_string(it->second) + ", within " +
                             std::to_string(kPictureGap) + " stages");
        // Updated even after a fault, so the next distance is measured from the latest use and not
        // from the first.
        lastStage[p] = s.stage;
    }
    if (used) *used = static_cast<int>(lastStage.size());
    if (comeBack) *comeBack = soon;
    return faults;
}

}  // namespace tc::stagetools

namespace tc::stagetools {

namespace {

std::string partName(const StageRef& s, std::size_t part, std::size_t parts) {
    std::string name = stageName(s.mode, s.stage);
    if (parts > 1) name += " part " + std::to_string(part + 1);
    return name;
}

}  // namespace

// Compares part by part, unlike duplicateFaults, so it also finds one half of a double board used
// again elsewhere or twice within the same stage.
std::vector<std::string> partRepeatFaults(const std::vector<StageRef>& stages, int* repeats) {
    std::vector<std::string> faults;
    std::map<std::string, std::string> first;  // arrangement -> the part that showed it
    for (const StageRef& s : stages) {
        const auto keys = partArrangementKeys(*s.files);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string name = partName(s, k, keys.size());
            const auto [it, fresh] = first.emplace(keys[k], name);
            if (!fresh)
                faults.push_back(name + ": the same arrangement as " + it->second +
                                 " (board and pieces alike up to moves, turns and mirror "
                                 "images)");
        }
    }
    if (repeats) *repeats = static_cast<int>(faults.size());
    return faults;
}

// Asks whether a stage could be added without passing either limit; it changes nothing. When a
// stage is to be replaced, the old one must be removed first or its outlines still count. Shape
// stages are exempt here and in add and remove alike.
bool OutlineUses::allows(int mode, const std::vector<std::string>& outlines) const {
    if (mode == 2) return true;
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        int own = 0;  // the same outline again in this stage
        // Counts the outline itself too, so own is at least 1. A double board with two equal
        // halves has own = 2 and needs room for two uses.
        for (std::size_t j = 0; j < outlines.size(); ++j) own += outlines[j] == outlines[k];
        const auto game = inGame_.find(outlines[k]);
        const auto inMode = inMode_.find({mode, outlines[k]});
        if ((inMode == inMode_.end() ? 0 : inMode->second) + own > kOutlineUsesPerMode)
            return false;
        if ((game == inGame_.end() ? 0 : game->second) + own > kOutlineUsesInGame) return false;
    }
    return true;
}

void OutlineUses::add(int mode, const std::vector<std::string>& outlines) {
    if (mode == 2) return;
    for (const std::string& o : outlines) {
        ++inGame_[o];
        ++inMode_[{mode, o}];
    }
}

// Must be given the mode and outlines that were added before, since an outline never added would
// be left with a count of -1. Entries that reach 0 are erased, and allows reads a missing entry as
// 0.
void OutlineUses::remove(int mode, const std::vector<std::string>& outlines) {
    if (mode == 2) return;
    for (const std::string& o : outlines) {
        if (--inGame_[o] == 0) inGame_.erase(o);
        if (--inMode_[{mode, o}] == 0) inMode_.erase({mode, o});
    }
}

std::vector<std::string> outlineFaults(const std::vector<StageRef>& stages, int* shared) {
    std::vector<std::string> faults;
    std::map<std::string, std::vector<std::string>> users;  // outline -> parts using it
    std::map<std::pair<int, std::string>, std::string> firstInMode;
    for (const StageRef& s : stages) {
        if (s.mode == 2) continue;
        const auto keys = partOutlineKeys(*s.files);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string name = partName(s, k, keys.size());
            // Each later use in a mode is a fault and names the first one.
            const auto [it, fresh] = firstInMode.emplace(std::pair(s.mode, keys[k]), name);
            if (!fresh)
                faults.push_back(name + ": the board outline of " + it->second +
                                 " again in the same mode");
            auto& list = users[keys[k]];
            list.push_back(name);
            // The test is for equality, so an outline over the limit is reported once, at the
            // first use too many, and not again for those that follow.
            if (static_cast<int>(list.size()) == kOutlineUsesInGame + 1)
                faults.push_back(name + ": a board outline already used by " + list[0] + " and " +
                                 list[1] + ", more than " + std::to_string(kOutlineUsesInGame) +
                                 " times in the game");
        }
    }
    if (shared) {
        *shared = 0;
        // Counts outlines that two or more parts use, not the uses themselves.
        for (const auto& [outline, list] : users) *shared += list.size() > 1 ? 1 : 0;
    }
    return faults;
}

// Sorts its own copy. With an even number of values it takes the upper of the middle two: 2, 4, 6,
// 8 gives 6.
std::uint64_t medianOf(std::vector<std::uint64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// efforts and pieces run side by side, with index i standing for stage i + 1, so the lists must
// match in length and start at stage 1.
std::vector<std::string> climbFaults(int mode, const std::vector<std::uint64_t>& efforts,
                                     const std::vector<int>& pieces, int sawTooth,
                                     std::vector<std::uint64_t>* medians) {
    std::vector<std::string> faults;
    const int count = static_cast<int>(efforts.size());
    std::vector<std::uint64_t> curve;
    // The last block may be shorter than kClimbBlock; its median is then taken over the stages it
    // has.
    for (int first = 0; first < count; first += kClimbBlock)
        curve.push_back(medianOf(std::vector<std::uint64_t>(
            efforts.begin() + first, efforts.begin() + std::min(count, first + kClimbBlock))));
    auto blockName = [&](std::size_t b) {
        return std::string(modeName(mode)) + " stages " + std::to_string(b * kClimbBlock + 1) +
               " to " + std::to_string(std::min<std::size_t>(count, (b + 1) * kClimbBlock));
    };
    // Equal medians pass; only a drop is a fault.
    for (std::size_t b = 1; b < curve.size(); ++b)
        if (curve[b] < curve[b - 1])
            faults.push_back(blockName(b) + ": the median effort falls to " +
                             std::to_string(curve[b]) + " from " + std::to_string(curve[b - 1]) +
                             " in the block before");
    // The last block is measured against the highest median before it, not just its neighbour. At
    // least two blocks are needed, or there would be nothing to take the maximum of.
    if (curve.size() > 1) {
        const std::uint64_t others = *std::max_element(curve.begin(), curve.end() - 1);
        if (double(curve.back()) < kLastBlockMargin * double(others)) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", kLastBlockMargin);
            faults.push_back(blockName(curve.size() - 1) + ": the median effort " +
                             std::to_string(curve.back()) + " is not clearly the hardest (" + text +
                             " times " + std::to_string(others) + " wanted)");
        }
    }
    for (int i = kDeadEndsFrom - 1; i < count; ++i)
        if (freeOfDeadEnds(efforts[i], pieces[i]))
            faults.push_back(stageName(mode, i + 1) +
                             ": no dead end at all: every piece goes down where it belongs at "
                             "the first try");
    // The last stage of each group of sawTooth must be at least as hard as the others in it. With
    // 12 stages and a sawTooth of 5 the groups end at stages 5, 10 and 12. The guard above 1 also
    // matters for 0, with which the loop would not advance.
    for (int first = 0; sawTooth > 1 && first < count; first += sawTooth) {
        const int last = std::min(count, first + sawTooth) - 1;
        for (int i = first; i < last; ++i)
            if (efforts[i] > efforts[last]) {
                faults.push_back(stageName(mode, last + 1) + ": effort " +
                                 std::to_string(efforts[last]) + " ends its block below stage " +
                                 std::to_string(i + 1) + "'s " + std::to_string(efforts[i]));
                break;
            }
    }
    // Moved out only here, since the checks and messages above still read the curve.
    if (medians) *medians = std::move(curve);
    return faults;
}

}  // namespace tc::stagetools
