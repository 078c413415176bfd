#include "tools/stages/lib/ExactCover.h"

#include <algorithm>
#include <bitset>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tc::stagetools {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

inline int lowestZero(u64 m) {
    return __builtin_ctzll(~m);
}
inline int popCount(u64 m) {
    return __builtin_popcountll(m);
}
inline int popCount(u128 m) {
    return __builtin_popcountll(static_cast<u64>(m)) +
           __builtin_popcountll(static_cast<u64>(m >> 64));
}

inline int lowestZero(u128 m) {
    const u64 lo = static_cast<u64>(m);
    if (lo != ~u64{0}) return __builtin_ctzll(~lo);
    return 64 + __builtin_ctzll(~static_cast<u64>(m >> 64));
}

// The search fills the lowest empty cell first. Bits number the cells line by line along the
// board's shorter side, so the lowest empty cell has few open neighbours and the search tree
// stays small. When the board's bounding box fits the mask, every box cell gets a bit (cells
// off the board start filled): neighbours are then plain shifts, and holes too small for any
// piece are found with a few bit operations.
template <class Mask>
struct Search {
    struct Entry {
        Mask mask;
        Mask around;  // board cells next to the placement, where it may close off a hole
        int type;
    };
    // Placements are listed per anchor cell (their lowest cell) and per state of the few
    // cells that follow the anchor: a placement that needs one of those cells while it is
    // filled is never looked at.
    // Within a list the placements are grouped by piece type, so a type that is used up
    // costs one test, not one per placement. A list is made the first time the search meets
    // its anchor and window state: most searches here end after a few hundred placements and
    // meet a few of the thousands of states, and making every list up front was most of the
    // time the stage generator spent on a candidate.
    static constexpr int kWindow = 8;
    struct Group {
        int type;
        int begin, end;  // into `lists`
    };
    struct Span {
        int begin = -1, end = -1;  // into `groups`; begin -1 until the list is made
    };
    std::vector<Entry> entries;        // by anchor, lowest first
    std::vector<int> anchorStart;      // per anchor, its first entry, plus one past the end
    std::vector<std::uint16_t> lists;  // entry numbers
    std::vector<Group> groups;
    // Per anchor, its window states' spans, made with the anchor's first list: one table for
    // every state of every cell would be a large allocation for each solver.
    std::vector<std::vector<Span>> slots;

    const Span& slotAt(int anchor, unsigned window) {
        std::vector<Span>& row = slots[anchor];
        if (row.empty()) row.resize(std::size_t{1} << kWindow);
        Span& span = row[window];
        if (span.begin >= 0) return span;
        const Mask windowCells = anchor + 1 >= static_cast<int>(sizeof(Mask) * 8)
                                     ? Mask{0}
                                     : Mask(window) << (anchor + 1);
        span.begin = static_cast<int>(groups.size());
        for (int k = anchorStart[anchor]; k < anchorStart[anchor + 1]; ++k) {
            if (entries[k].mask & windowCells) continue;
            if (static_cast<int>(groups.size()) == span.begin ||
                groups.back().type != entries[k].type)
                groups.push_back({entries[k].type, static_cast<int>(lists.size()),
                                  static_cast<int>(lists.size())});
            lists.push_back(static_cast<std::uint16_t>(k));
            groups.back().end = static_cast<int>(lists.size());
        }
        span.end = static_cast<int>(groups.size());
        return span;
    }

    int bits = 0;
    Mask full = 0;      // every bit in use
    Mask start = 0;     // bits that are not board cells
    bool grid = false;  // bits are the bounding box, `line` bits per line
    int line = 0;
    Mask notLineStart = 0, notLineEnd = 0;
    std::vector<Cell> cellOf;      // cell of each bit
    std::vector<Mask> neighbours;  // per bit, its board neighbours

    std::vector<int> left;  // pieces of each type still to place
    std::vector<int> area;  // cells of each type
    std::vector<bool> required;
    u64 available = 0;     // types with pieces left
    int requiredArea = 0;  // cells still owed by required types
    bool allRequired = true;
    int smallestArea = 1;  // no empty region smaller than this can be covered
    bool pruneSplits = true;
    std::vector<const Entry*> stack;  // one per board cell: deep enough for any search
    int depth = 0;

    u64 limit = 0;
    u64 solutions = 0;
    u64 nodes = 0;
    bool stopped = false;
    const SolutionSink* sink = nullptr;

    void report() {
        ++solutions;
        if (sink && *sink) {
            std::vector<PlacedPiece> placed;
            for (int d = 0; d < depth; ++d) {
                const Entry* e = stack[d];
                PlacedPiece p;
                p.type = e->type;
                for (int i = 0; i < bits; ++i)
                    if ((e->mask >> i) & 1) p.cells.push_back(cellOf[i]);
                placed.push_back(std::move(p));
            }
            if (!(*sink)(placed)) stopped = true;
        }
        if (limit && solutions >= limit) stopped = true;
    }

    // Grid layout: an empty cell with no empty neighbour, or two empty cells that only have
    // each other.
    bool gridHole(Mask filled) const {
        const Mask empty = ~filled & full;
        const Mask next = (empty >> 1) & notLineEnd;  // the next cell in the line is empty
        const Mask prev = (empty << 1) & notLineStart;
        const Mask after = (empty >> line) & full;
        const Mask before = (empty << line) & full;
        const Mask one = next | prev | after | before;
        if (empty & ~one) return true;
        if (smallestArea <= 2) return false;
        const Mask two = (next & prev) | (after & before) | ((next | prev) & (after | before));
        const Mask single = empty & one & ~two;  // exactly one empty neighbour
        return (single & next & (single >> 1)) || (single & after & (single >> line));
    }

    // Any layout: the empty region around `from` is closed and smaller than any piece. The
    // flood stops as soon as it has seen enough cells.
    bool floodHole(int from, Mask filled) const {
        Mask region = Mask{1} << from;
        Mask frontier = region;
        int size = 1;
        while (frontier) {
            const int c = lowestZero(~frontier);
            frontier &= frontier - 1;
            Mask grow = neighbours[c] & ~filled & ~region;
            while (grow) {
                if (++size >= smallestArea) return false;
                const Mask bit = grow & (~grow + 1);
                region |= bit;
                frontier |= bit;
                grow &= grow - 1;
            }
        }
        return true;
    }

    template <bool Grid>
    bool closesHole(const Entry& e, Mask filled) const {
        if (smallestArea <= 1) return false;
        if constexpr (Grid) return gridHole(filled);
        Mask open = e.around & ~filled;
        while (open) {
            const int c = lowestZero(~open);
            open &= open - 1;
            if (floodHole(c, filled)) return true;
        }
        return false;
    }

    // The cell counts the pieces still to place can fill: bit s is set when some choice of
    // them has s cells in all. Board sizes stay below 128 cells, so 128 bits hold them.
    u128 fillableSizes() const {
        u128 sums = 1;
        for (std::size_t t = 0; t < left.size(); ++t)
            if (area[t] < 128)
                for (int k = 0; k < left[t]; ++k) sums |= sums << area[t];
        return sums;
    }

    template <bool Grid>
    Mask grown(Mask region, Mask empty) const {
        if constexpr (Grid) {
            return (region | ((region << 1) & notLineStart) | ((region >> 1) & notLineEnd) |
                    (region << line) | (region >> line)) &
                   empty;
        } else {
            Mask out = region;
            while (region) {
                out |= neighbours[lowestZero(~region)];
                region &= region - 1;
            }
            return out & empty;
        }
    }

    // The empty cells connected to `region` among `empty`.
    template <bool Grid>
    Mask regionOf(Mask region, Mask empty) const {
        for (Mask next = grown<Grid>(region, empty); next != region;
             next = grown<Grid>(region, empty))
            region = next;
        return region;
    }

    // A piece put down may cut the empty cells around it apart; the parts are then filled
    // separately, so each part's size must be a sum of some of the pieces left. Most pieces
    // cut nothing: the flood from one open neighbour stops as soon as it has reached all the
    // others, a few cells away.
    template <bool Grid>
    bool splitsBadly(const Entry& e, Mask filled) const {
        const Mask empty = ~filled & full;
        const Mask open = e.around & empty;
        if (!(open & (open - 1))) return false;  // one open side or none: nothing is cut off
        Mask region = open & (~open + 1);
        for (;;) {
            if (!(open & ~region)) return false;
            const Mask next = grown<Grid>(region, empty);
            if (next == region) break;
            region = next;
        }
        const u128 sums = fillableSizes();
        if (!((sums >> popCount(region)) & 1)) return true;
        // With every piece required the pieces left fill all the empty cells, so the cells
        // outside this part are fillable exactly when it is; the other parts are sized only
        // when some pieces may stay unused.
        if (allRequired) return false;
        for (Mask rest = open & ~region; rest;) {
            region = regionOf<Grid>(rest & (~rest + 1), empty);
            if (!((sums >> popCount(region)) & 1)) return true;
            rest &= ~region;
        }
        return false;
    }

    // Any part of the board, before anything is put down, that no choice of the pieces fills
    // (the two boards of a double stage are filled separately).
    template <bool Grid>
    bool partUnfillable(Mask filled) const {
        const Mask empty = ~filled & full;
        const u128 sums = fillableSizes();
        for (Mask rest = empty; rest;) {
            const Mask region = regionOf<Grid>(rest & (~rest + 1), empty);
            if (region == empty && allRequired) return false;
            const int size = popCount(region);  // a 128-cell whole board is left to the search
            if (size < 128 && !((sums >> size) & 1)) return true;
            rest &= ~region;
        }
        return false;
    }

    template <bool Grid, bool AllRequired>
    void run(Mask filled, int emptyCells) {
        if (filled == full) {
            if (AllRequired || requiredArea == 0) report();
            return;
        }
        if (!AllRequired && requiredArea > emptyCells) return;
        const int anchor = lowestZero(filled);
        const int window = anchor + 1 >= static_cast<int>(sizeof(Mask) * 8)
                               ? 0
                               : static_cast<int>((filled >> (anchor + 1)) & ((1u << kWindow) - 1));
        // By index: a deeper step may make lists of its own, which moves `groups` and `lists`.
        const Span span = slotAt(anchor, static_cast<unsigned>(window));
        for (int g = span.begin; g != span.end; ++g) {
            const int type = groups[g].type;
            if (!((available >> type) & 1)) continue;
            const int end = groups[g].end;
            for (int it = groups[g].begin; it != end; ++it) {
                const Entry& e = entries[lists[it]];
                if (e.mask & filled) continue;
                const Mask next = filled | e.mask;
                if (closesHole<Grid>(e, next)) continue;
                if (--left[type] == 0) available &= ~(u64{1} << type);
                if (pruneSplits && splitsBadly<Grid>(e, next)) {
                    if (left[type]++ == 0) available |= u64{1} << type;
                    continue;
                }
                if (!AllRequired && required[type]) requiredArea -= area[type];
                stack[depth++] = &e;
                ++nodes;
                run<Grid, AllRequired>(next, emptyCells - area[type]);
                --depth;
                if (!AllRequired && required[type]) requiredArea += area[type];
                if (left[type]++ == 0) available |= u64{1} << type;
                if (stopped) return;
            }
        }
    }

    void runFrom(Mask filled, int emptyCells) {
        if (grid) {
            if (allRequired)
                run<true, true>(filled, emptyCells);
            else
                run<true, false>(filled, emptyCells);
        } else {
            if (allRequired)
                run<false, true>(filled, emptyCells);
            else
                run<false, false>(filled, emptyCells);
        }
    }

    // A single required piece is put down first, in each of its places, when the search
    // would otherwise meet it late: when the other pieces are optional (a stage's extra piece
    // must be used, the rest may be) or when its places are restricted (the X pentomino kept
    // in one quarter of a rectangle). The search then never wanders through covers that
    // leave it out or put it elsewhere.
    int firstType = -1;
    std::vector<Entry> firstPlacements;

    // Whether the board's cells are the required pieces' cells plus those of some of the
    // optional ones. With no such choice there is no cover, whichever way the pieces lie.
    bool areaCanMatch(int boardCells) const {
        long owed = 0;
        std::bitset<129> optionalSums;  // up to the largest board
        optionalSums.set(0);
        for (std::size_t t = 0; t < left.size(); ++t) {
            if (required[t])
                owed += long(left[t]) * area[t];
            else
                for (int k = 0; k < left[t]; ++k) optionalSums |= optionalSums << area[t];
        }
        const long rest = boardCells - owed;
        return rest >= 0 && rest <= 128 && optionalSums.test(static_cast<std::size_t>(rest));
    }

    CoverResult solve(u64 maxSolutions, const SolutionSink& solutionSink, int boardCells) {
        limit = maxSolutions;
        sink = &solutionSink;
        solutions = nodes = 0;
        stopped = false;
        stack.assign(boardCells + 1, nullptr);
        depth = 0;
        if (!areaCanMatch(boardCells)) return {0, true, 0};
        if (pruneSplits && (grid ? partUnfillable<true>(start) : partUnfillable<false>(start)))
            return {0, true, 0};
        if (firstType < 0) {
            runFrom(start, boardCells);
        } else {
            available &= ~(u64{1} << firstType);
            left[firstType] = 0;
            requiredArea -= area[firstType];
            for (const Entry& e : firstPlacements) {
                const Mask next = start | e.mask;
                if (grid ? closesHole<true>(e, next) : closesHole<false>(e, next)) continue;
                if (pruneSplits &&
                    (grid ? splitsBadly<true>(e, next) : splitsBadly<false>(e, next)))
                    continue;
                stack[depth++] = &e;
                ++nodes;
                runFrom(next, boardCells - area[firstType]);
                --depth;
                if (stopped) break;
            }
            requiredArea += area[firstType];
            left[firstType] = 1;
            available |= u64{1} << firstType;
        }
        return {solutions, !stopped, nodes};
    }
};

template <class Mask>
void build(Search<Mask>& s, const CoverProblem& p, const std::vector<Cell>& board, bool grid) {
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (const Cell& c : board) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const bool columnsFirst = (maxY - minY) <= (maxX - minX);
    std::vector<Cell> cells;
    if (grid) {
        for (int x = minX; x <= maxX; ++x)
            for (int y = minY; y <= maxY; ++y) cells.push_back({x, y});
    } else {
        cells = board;
    }
    std::sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
        return columnsFirst ? std::pair(a.x, a.y) < std::pair(b.x, b.y)
                            : std::pair(a.y, a.x) < std::pair(b.y, b.x);
    });
    // Each cell's bit, found by a binary search in cell order: the solver is set up afresh for
    // every candidate stage, so this look-up runs for every cell of every placement tried.
    std::vector<std::pair<Cell, int>> bitOfCell;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) bitOfCell.push_back({cells[i], i});
    std::sort(bitOfCell.begin(), bitOfCell.end());
    auto bitOf = [&](const Cell& c) {  // -1 outside the search's cells
        const auto it = std::lower_bound(bitOfCell.begin(), bitOfCell.end(), std::pair(c, -1));
        return it != bitOfCell.end() && it->first == c ? it->second : -1;
    };
    const int n = static_cast<int>(cells.size());
    s.bits = n;
    s.cellOf = cells;
    s.grid = grid;
    s.full = n == static_cast<int>(sizeof(Mask) * 8) ? ~Mask{0} : ((Mask{1} << n) - 1);
    Mask onBoard = 0;
    for (const Cell& c : board) onBoard |= Mask{1} << bitOf(c);
    s.start = s.full & ~onBoard;
    if (grid) {
        s.line = columnsFirst ? maxY - minY + 1 : maxX - minX + 1;
        s.notLineStart = s.notLineEnd = s.full;
        for (int i = 0; i < n; i += s.line) {
            s.notLineStart &= ~(Mask{1} << i);
            s.notLineEnd &= ~(Mask{1} << (i + s.line - 1));
        }
    }
    auto boardBit = [&](const Cell& c) {  // -1 off the board
        const int b = bitOf(c);
        return b >= 0 && ((onBoard >> b) & 1) ? b : -1;
    };
    s.neighbours.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        const Cell c = cells[i];
        for (const Cell d :
             {Cell{c.x + 1, c.y}, Cell{c.x - 1, c.y}, Cell{c.x, c.y + 1}, Cell{c.x, c.y - 1}})
            if (const int b = boardBit(d); b >= 0) s.neighbours[i] |= Mask{1} << b;
    }

    std::vector<std::vector<typename Search<Mask>::Entry>> byAnchor(n);
    std::vector<Cell> covered;  // kept only for a type that filters its placements
    for (int t = 0; t < static_cast<int>(p.pieces.size()); ++t) {
        const bool filtered = bool(p.pieces[t].allowed);
        for (const Shape& o : orientations(p.pieces[t].shape, p.turns)) {
            for (const Cell& origin : board) {
                // The orientation's first cell on every board cell; placements that lie wholly
                // on the board are kept.
                Mask m = 0, around = 0;
                int anchor = n;
                bool fits = true;
                covered.clear();
                for (const Cell& c : o) {
                    const Cell at{origin.x + c.x - o[0].x, origin.y + c.y - o[0].y};
                    const int b = boardBit(at);
                    if (b < 0) {
                        fits = false;
                        break;
                    }
                    m |= Mask{1} << b;
                    around |= s.neighbours[b];
                    anchor = std::min(anchor, b);
                    if (filtered) covered.push_back(at);
                }
                if (fits && filtered && !p.pieces[t].allowed(covered)) fits = false;
                if (fits) byAnchor[anchor].push_back({m, around & ~m, t});
            }
        }
    }
    // One mask never comes from two origins of the same orientation, and two orientations
    // are distinct shapes, so the lists hold no duplicates.
    for (auto& list : byAnchor) {
        s.anchorStart.push_back(static_cast<int>(s.entries.size()));
        s.entries.insert(s.entries.end(), list.begin(), list.end());
    }
    s.anchorStart.push_back(static_cast<int>(s.entries.size()));
    if (s.entries.size() > 65535) throw std::invalid_argument("too many placements");
    s.slots.resize(n);

    std::vector<int> placementsOfType(p.pieces.size(), 0);
    for (const auto& list : byAnchor)
        for (const auto& e : list) ++placementsOfType[e.type];
    const bool anyOptional = std::any_of(p.pieces.begin(), p.pieces.end(),
                                         [](const PieceType& t) { return !t.required; });
    const bool anyFiltered = std::any_of(p.pieces.begin(), p.pieces.end(),
                                         [](const PieceType& t) { return bool(t.allowed); });
    for (int t = 0; (anyOptional || anyFiltered) && t < static_cast<int>(p.pieces.size()); ++t) {
        if (!p.pieces[t].required || p.pieces[t].count != 1) continue;
        if (s.firstType < 0 || placementsOfType[t] < placementsOfType[s.firstType]) s.firstType = t;
    }
    if (s.firstType >= 0) {
        for (const auto& list : byAnchor)
            for (const auto& e : list)
                if (e.type == s.firstType) s.firstPlacements.push_back(e);
    }

    s.pruneSplits = p.pruneSplits;
    s.smallestArea = p.pieces.empty() ? 1 : 1 << 30;
    for (int t = 0; t < static_cast<int>(p.pieces.size()); ++t) {
        const PieceType& type = p.pieces[t];
        const int cellsOfType = static_cast<int>(type.shape.size());
        s.smallestArea = std::min(s.smallestArea, cellsOfType);
        s.left.push_back(type.count);
        s.area.push_back(cellsOfType);
        s.required.push_back(type.required);
        if (type.required)
            s.requiredArea += type.count * cellsOfType;
        else
            s.allRequired = false;
        if (type.count > 0) s.available |= u64{1} << t;
    }
    // A full board means every piece is down only when the pieces have exactly the board's
    // area; otherwise the search keeps count of what the required pieces still owe.
    if (s.requiredArea != static_cast<int>(board.size())) s.allRequired = false;
}

}  // namespace

struct CoverSolver::Impl {
    int boardCells = 0;
    bool wide = false;
    Search<u64> narrow;
    Search<u128> wideSearch;
};

CoverSolver::CoverSolver(const CoverProblem& problem) : impl_(std::make_unique<Impl>()) {
    std::vector<Cell> board = problem.board;
    std::sort(board.begin(), board.end());
    board.erase(std::unique(board.begin(), board.end()), board.end());
    if (board.size() > 128) throw std::invalid_argument("board has more than 128 cells");
    if (problem.pieces.size() > 64) throw std::invalid_argument("more than 64 piece types");
    for (const PieceType& t : problem.pieces)
        if (t.shape.empty()) throw std::invalid_argument("piece type without cells");
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (const Cell& c : board) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const long box = board.empty() ? 0 : long(maxX - minX + 1) * (maxY - minY + 1);
    impl_->boardCells = static_cast<int>(board.size());
    const bool boxFits64 = box <= 64, boxFits128 = box <= 128;
    impl_->wide = !boxFits64 && (boxFits128 || board.size() > 64);
    if (impl_->wide)
        build(impl_->wideSearch, problem, board, boxFits128);
    else
        build(impl_->narrow, problem, board, boxFits64);
}

CoverSolver::~CoverSolver() = default;

CoverResult CoverSolver::solve(std::uint64_t limit, const SolutionSink& sink) {
    return impl_->wide ? impl_->wideSearch.solve(limit, sink, impl_->boardCells)
                       : impl_->narrow.solve(limit, sink, impl_->boardCells);
}

CoverResult countCovers(const CoverProblem& problem, std::uint64_t limit) {
    CoverSolver solver(problem);
    return solver.solve(limit);
}

}  // namespace tc::stagetools
