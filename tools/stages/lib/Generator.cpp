#include "tools/stages/lib/Generator.h"

#include "core/Parallel.h"
#include "tools/stages/lib/CellSet.h"
#include "tools/stages/lib/StageReader.h"
#include "tools/stages/lib/StageRules.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

namespace tc::stagetools {

using namespace tc::stage;

namespace {

constexpr int kCandidates = 6;     // passing candidates compared per stage
constexpr int kAttempts = 240;     // candidates tried per stage at most
constexpr int kMaxSalt = 40;       // times a stage is made again before the generator gives up
constexpr std::uint64_t kCap = 2;  // solutions counted: one is unique, two is a fault

// An array, not a vector: this runs in the generator's innermost loops.
std::array<Cell, 4> neighboursOf(const Cell& c) {
    return {{{c.x, c.y + 1}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x - 1, c.y}}};
}

int countIn(const CellSet& set, const Cell& c) {
    int n = 0;
    for (const Cell& d : neighboursOf(c)) n += set.count(d) ? 1 : 0;
    return n;
}

// How a generated board is grown. Plain blobs alone make a mode of similar round boards, so
// most stages of a block get one of the other styles.
enum class BoardStyle { blob, branchy, holed, notched };

// A region grown cell by cell, each new cell drawn with a weight by how many sides it
// touches the region on: a blob favours cells touching on several sides, a branchy region
// cells touching on one, which grow into arms.
std::optional<CellSet> growRegion(int area, int maxWidth, int maxHeight, bool branchy,
                                  DesignRandom& rng) {
    CellSet region{{0, 0}};
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    // Integer weights only: the stages must come out the same on every machine, and a maths
    // library may round a power differently.
    int weightOf[5] = {0, 1, 1, 1, 1};
    if (branchy) {
        weightOf[1] = rng.between(3, 6), weightOf[2] = 1, weightOf[3] = 1, weightOf[4] = 1;
    } else {
        const int sharpness = rng.between(1, 3);
        for (int t = 1; t <= 4; ++t)
            for (int k = 1; k < sharpness; ++k) weightOf[t] *= t;
        for (int t = 1; t <= 4; ++t) weightOf[t] *= t;
    }
    std::vector<std::pair<Cell, double>> options;  // one buffer for every cell grown
    while (static_cast<int>(region.size()) < area) {
        options.clear();
        double total = 0;
        for (const Cell& c : region) {
            for (const Cell& d : neighboursOf(c)) {
                if (region.count(d)) continue;
                if (std::max(maxX, d.x) - std::min(minX, d.x) + 1 > maxWidth) continue;
                if (std::max(maxY, d.y) - std::min(minY, d.y) + 1 > maxHeight) continue;
                const double w = weightOf[countIn(region, d)];
                options.push_back({d, w});
                total += w;
            }
        }
        if (options.empty()) return std::nullopt;
        double pick = (rng.next() >> 11) * (1.0 / 9007199254740992.0) * total;
        Cell chosen = options.back().first;
        for (const auto& [c, w] : options) {
            if ((pick -= w) <= 0) {
                chosen = c;
                break;
            }
        }
        region.insert(chosen);
        minX = std::min(minX, chosen.x), maxX = std::max(maxX, chosen.x);
        minY = std::min(minY, chosen.y), maxY = std::max(maxY, chosen.y);
    }
    return region;
}

bool connected(const CellSet& cells);

// A board of `area` cells in the given style.
std::optional<CellSet> growBoard(int area, int maxWidth, int maxHeight, BoardStyle style,
                                 DesignRandom& rng) {
    if (style == BoardStyle::blob || style == BoardStyle::branchy)
        return growRegion(area, maxWidth, maxHeight, style == BoardStyle::branchy, rng);
    // Holed and notched boards are blobs grown larger, then cut into: a hole of a few cells
    // away from the edge, or bites two cells deep into the edge.
    const int extra =
        style == BoardStyle::holed ? rng.between(1, 2 + area / 20) : std::max(2, area / 5);
    auto region = growRegion(area + extra, maxWidth, maxHeight, false, rng);
    if (!region) return std::nullopt;
    auto surrounded = [&](const Cell& c, const CellSet& hole) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const Cell n{c.x + dx, c.y + dy};
                if (!region->count(n) && !hole.count(n)) return false;
            }
        return true;
    };
    CellSet removed;
    for (int tries = 0; static_cast<int>(removed.size()) < extra && tries < 200; ++tries) {
        std::vector<Cell> options;
        for (const Cell& c : *region) {
            if (style == BoardStyle::holed) {
                const bool nextToHole = removed.empty() || countIn(removed, c) > 0;
                if (nextToHole && surrounded(c, removed)) options.push_back(c);
            } else if (countIn(*region, c) < 4) {
                options.push_back(c);
            }
        }
        if (options.empty()) break;
        const Cell c = options[rng.below(static_cast<int>(options.size()))];
        CellSet bite{c};
        if (style == BoardStyle::notched) {
            // Go one cell further in, away from the side that is open.
            for (const Cell& d : neighboursOf(c)) {
                if (region->count(d)) continue;
                const Cell inward{2 * c.x - d.x, 2 * c.y - d.y};
                if (region->count(inward) && static_cast<int>(removed.size()) + 2 <= extra)
                    bite.insert(inward);
                break;
            }
        }
        CellSet rest = *region;
        for (const Cell& b : bite) rest.erase(b);
        if (!connected(rest)) continue;
        *region = std::move(rest);
        removed.insert(bite.begin(), bite.end());
    }
    if (static_cast<int>(region->size()) != area) return std::nullopt;
    return region;
}

bool connected(const CellSet& cells) {
    return isConnected(std::vector<Cell>(cells.begin(), cells.end()));
}

std::vector<CellSet> componentsOf(const CellSet& cells) {
    std::vector<CellSet> out;
    CellSet left = cells;
    while (!left.empty()) {
        CellSet part{*left.begin()};
        std::vector<Cell> open{*left.begin()};
        left.erase(left.begin());
        while (!open.empty()) {
            const Cell c = open.back();
            open.pop_back();
            for (const Cell& d : neighboursOf(c)) {
                auto it = left.find(d);
                if (it == left.end()) continue;
                part.insert(d);
                open.push_back(d);
                left.erase(it);
            }
        }
        out.push_back(std::move(part));
    }
    return out;
}

// Shares `sizes` out among regions of the given areas so that each region's sizes add up to
// its area; false when no share works.
bool shareSizes(const std::vector<int>& areas, const std::vector<int>& sizes, std::size_t next,
                std::vector<int>& room, std::vector<std::vector<int>>& shares) {
    if (next == sizes.size()) {
        return std::all_of(room.begin(), room.end(), [](int r) { return r == 0; });
    }
    for (std::size_t r = 0; r < areas.size(); ++r) {
        if (room[r] < sizes[next]) continue;
        room[r] -= sizes[next];
        shares[r].push_back(sizes[next]);
        if (shareSizes(areas, sizes, next + 1, room, shares)) return true;
        shares[r].pop_back();
        room[r] += sizes[next];
    }
    return false;
}

// Cuts a region into connected pieces of the given sizes. Each piece starts at the remaining
// cell with the fewest remaining neighbours (a corner or a dead end, which would otherwise be
// left stranded) and grows at random. A piece may split what is left (the tip of a V cuts its
// arms apart) when the sizes still to cut can be shared out among the parts; each part is
// then cut on its own.
std::optional<std::vector<std::vector<Cell>>> cutRegion(const CellSet& region,
                                                        std::vector<int> sizes, DesignRandom& rng) {
    for (int restart = 0; restart < 12; ++restart) {
        for (std::size_t i = sizes.size() - 1; i > 0; --i)
            std::swap(sizes[i], sizes[rng.below(static_cast<int>(i) + 1)]);
        std::vector<std::pair<CellSet, std::vector<int>>> open{{region, sizes}};
        std::vector<std::vector<Cell>> pieces;
        bool ok = true;
        while (!open.empty() && ok) {
            auto [left, wanted] = std::move(open.back());
            open.pop_back();
            if (wanted.size() == 1) {
                pieces.emplace_back(left.begin(), left.end());
                continue;
            }
            bool cut = false;
            std::vector<Cell> starts, frontier;  // buffers for every attempt
            for (int attempt = 0; attempt < 10 && !cut; ++attempt) {
                starts.clear();
                int fewest = 5;
                for (const Cell& c : left) {
                    const int n = countIn(left, c);
                    if (n < fewest) fewest = n, starts.clear();
                    if (n == fewest) starts.push_back(c);
                }
                const Cell start = starts[rng.below(static_cast<int>(starts.size()))];
                CellSet piece{start};
                while (static_cast<int>(piece.size()) < wanted[0]) {
                    frontier.clear();
                    for (const Cell& c : piece)
                        for (const Cell& d : neighboursOf(c))
                            if (left.count(d) && !piece.count(d) &&
                                std::find(frontier.begin(), frontier.end(), d) == frontier.end())
                                frontier.push_back(d);
                    if (frontier.empty()) break;
                    piece.insert(frontier[rng.below(static_cast<int>(frontier.size()))]);
                }
                if (static_cast<int>(piece.size()) != wanted[0]) continue;
                CellSet rest = left;
                for (const Cell& c : piece) rest.erase(c);
                const std::vector<CellSet> parts = componentsOf(rest);
                std::vector<int> areas, room;
                for (const CellSet& p : parts) areas.push_back(static_cast<int>(p.size()));
                room = areas;
                std::vector<std::vector<int>> shares(parts.size());
                const std::vector<int> others(wanted.begin() + 1, wanted.end());
                if (!shareSizes(areas, others, 0, room, shares)) continue;
                pieces.emplace_back(piece.begin(), piece.end());
                for (std::size_t k = 0; k < parts.size(); ++k)
                    open.push_back({parts[k], shares[k]});
                cut = true;
            }
            ok = cut;
        }
        if (ok) return pieces;
    }
    return std::nullopt;
}

std::vector<int> pieceSizes(int count, int smallest, int largest, DesignRandom& rng) {
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) sizes.push_back(rng.between(smallest, largest));
    return sizes;
}

// Sizes that add up to a picture's area, as even as the area allows, each within the curve's
// range (the shape curve says what the pictures need).
std::optional<std::vector<int>> sizesForArea(int area, int count, int smallest, int largest,
                                             DesignRandom& rng) {
    if (area < count * smallest || area > count * largest) return std::nullopt;
    std::vector<int> sizes(count, area / count);
    for (int i = 0; i < area % count; ++i) ++sizes[i];
    for (int swaps = rng.below(count + 1); swaps > 0; --swaps) {
        const int a = rng.below(count), b = rng.below(count);
        if (a != b && sizes[a] > smallest && sizes[b] < largest) --sizes[a], ++sizes[b];
    }
    return sizes;
}

struct Layout {
    std::vector<std::vector<Cell>> pieces;  // cells relative to the board's own origin
    CellSet board;
    int width = 0, height = 0;
};

Layout makeLayout(std::vector<std::vector<Cell>> pieces) {
    Layout l;
    int minX = 1 << 20, minY = 1 << 20, maxX = -(1 << 20), maxY = -(1 << 20);
    for (const auto& p : pieces)
        for (const Cell& c : p) {
            minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
        }
    for (auto& p : pieces)
        for (Cell& c : p) {
            c = {c.x - minX, c.y - minY};
            l.board.insert(c);
        }
    l.pieces = std::move(pieces);
    l.width = maxX - minX + 1;
    l.height = maxY - minY + 1;
    return l;
}

// The pivot byte goes where the screen would put the pivot anyway, so the file says what the
// game does.
int settledPivot(const std::vector<Cell>& cellsInFileOrder) {
    int pivot = 0;
    for (int round = 0; round < 8; ++round) {
        std::vector<Cell> offsets;
        for (const Cell& c : cellsInFileOrder)
            offsets.push_back({c.x - cellsInFileOrder[pivot].x, c.y - cellsInFileOrder[pivot].y});
        const int next = choosePivot(offsets);
        if (next == pivot) break;
        pivot = next;
    }
    return pivot;
}

StageFiles placeOnGrid(const Layout& layout, const std::vector<int>& slotOfPiece, int left,
                       int bottom) {
    StageFiles files;
    files.board.offBoard.fill(true);
    for (const Cell& c : layout.board)
        files.board.offBoard[cellIndex(c.x + left, c.y + bottom)] = false;
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        std::vector<Cell> cells;
        for (const Cell& c : layout.pieces[i]) cells.push_back({c.x + left, c.y + bottom});
        std::sort(cells.begin(), cells.end());  // file order: column by column, bottom up
        const int pivot = settledPivot(cells);
        const int slot = slotOfPiece[i];
        for (int k = 0; k < static_cast<int>(cells.size()); ++k)
            files.level.cells[cellIndex(cells[k].x, cells[k].y)] =
                static_cast<std::uint8_t>(k == pivot ? kPivotBase + slot : slot);
    }
    return files;
}

// The scatter must lay every piece off the board, and, so that no piece seems to be part of
// the board, none right beside it either.
bool scatterClear(int mode, int stage, const StageFiles& files) {
    const OpeningLayout o =
        openStage(mode, stage, files.level, files.fake ? &*files.fake : nullptr);
    for (std::size_t i = 0; i < o.pieces.size(); ++i) {
        if (!o.placed[i]) return false;
        for (const Cell& c : o.pieces[i].offsets) {
            const Cell at{o.pieces[i].cellPos.x + c.x, o.pieces[i].cellPos.y + c.y};
            if (files.board.isBoardCell(at.x, at.y)) return false;
            for (const Cell& n : neighboursOf(at))
                if (files.board.isBoardCell(n.x, n.y)) return false;
        }
    }
    return true;
}

int turnedCount(int stage, const StageFiles& files) {
    const auto solved = solvedPieces(files.level);
    const auto turns = startTurns(stage, static_cast<int>(solved.size()) + (files.fake ? 1 : 0));
    int turned = 0;
    for (std::size_t i = 0; i < solved.size(); ++i) {
        Shape s = solved[i].shape();
        Shape t = s;
        for (int q = 0; q < turns[i]; ++q) t = turnedClockwise(t);
        if (t != s) ++turned;
    }
    return turned;
}

// An extra piece: a random polyomino the size of one of the real pieces, unlike all of them,
// that fits the board somewhere but takes part in no cover.
std::optional<FakePiece> makeExtraPiece(int mode, const StageFiles& files, DesignRandom& rng) {
    const auto solved = solvedPieces(files.level);
    std::vector<Shape> shapes;
    std::set<Shape> taken;
    for (const auto& p : solved) {
        shapes.push_back(p.shape());
        taken.insert(canonical(p.shape(), turnsOfMode(mode)));
    }
    const std::vector<Cell> board = boardCells(files.board);
    const CellSet boardSet(board.begin(), board.end());
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int size =
            static_cast<int>(shapes[rng.below(static_cast<int>(shapes.size()))].size());
        CellSet grown{{0, 0}};
        while (static_cast<int>(grown.size()) < size) {
            std::vector<Cell> frontier;
            for (const Cell& c : grown)
                for (const Cell& d : neighboursOf(c))
                    if (!grown.count(d) && std::abs(d.x) <= 2 && std::abs(d.y) <= 2)
                        frontier.push_back(d);
            grown.insert(frontier[rng.below(static_cast<int>(frontier.size()))]);
        }
        const Shape shape = normalized(std::vector<Cell>(grown.begin(), grown.end()));
        if (taken.count(canonical(shape, turnsOfMode(mode)))) continue;
        // The cell at the picture's centre: the one the screen would choose as its pivot.
        const int centre = settledPivot(shape);
        FakePiece fake;
        bool fits = true;
        for (const Cell& c : shape) {
            const int x = c.x - shape[centre].x + 2, y = c.y - shape[centre].y + 2;
            if (x < 0 || x >= kFakeSide || y < 0 || y >= kFakeSide)
                fits = false;
            else
                fake.cells[x + kFakeSide * y] = true;
        }
        if (!fits) continue;
        // It must fit the board in a few places, or a player sees through it at once.
        int places = 0;
        for (const Shape& o : orientations(shape, turnsOfMode(mode)))
            for (const Cell& at : board) {
                bool on = true;
                for (const Cell& c : o)
                    if (!boardSet.count({at.x + c.x - o[0].x, at.y + c.y - o[0].y})) on = false;
                places += on ? 1 : 0;
            }
        if (places < 3) continue;
        CoverProblem problem = coverProblem(mode, files.board, shapes, nullptr);
        for (PieceType& t : problem.pieces) t.required = false;
        problem.pieces.push_back({shape, 1, true, {}});
        if (countCovers(problem, 1).solutions > 0) continue;
        return fake;
    }
    return std::nullopt;
}

struct Candidate {
    StageFiles files;
    StageExam exam;
    std::string picture;
    int salt = 0;
};

}  // namespace

// The pictures the shape mode draws from: every picture, and the mirror image of each one
// that is not a letter or digit and not symmetric (an animal facing the other way).
static Picture mirroredPicture(const Picture& p) {
    Picture m = p;
    for (Cell& c : m.cells) c.x = p.width - 1 - c.x;
    std::sort(m.cells.begin(), m.cells.end());
    m.name += " (mirrored)";
    return m;
}

static bool hasOwnMirror(const Picture& p) {
    if (pictureIsGlyph(p)) return false;
    std::vector<Cell> original = p.cells;
    std::sort(original.begin(), original.end());
    return mirroredPicture(p).cells != original;
}

std::vector<Picture> pictureVariants(const DesignInputs& inputs) {
    std::vector<Picture> out;
    for (const Picture& p : inputs.pictures) {
        out.push_back(p);
        if (hasOwnMirror(p)) out.push_back(mirroredPicture(p));
    }
    return out;
}

namespace {

bool pictureSuits(const Picture& p, int pieces) {
    const double perPiece = double(p.cells.size()) / pieces;
    return perPiece >= 3.4 && perPiece <= 6.0;
}

struct ScheduledPicture {
    int picture = -1;  // index into the designer's pictures
    bool mirrored = false;
};

// Which picture each shape stage draws: of the pictures that suit the stage's piece count and
// have not been drawn (either way round) in the last kPictureGap stages, the one not seen for
// the longest time (then the one used least, then a fixed shuffle of the seed), so every
// suitable picture comes round before any comes back. Pictures with a mirror image face the
// other way every second time. Made in stage order, so a stage's picture depends only on the
// inputs.
std::vector<ScheduledPicture> pictureSchedule(const DesignInputs& inputs) {
    const auto& pictures = inputs.pictures;
    std::vector<int> uses(pictures.size(), 0), lastUse(pictures.size(), -kPictureGap - 1);
    std::vector<ScheduledPicture> schedule(1);
    std::vector<std::uint64_t> tie(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) tie[i] = mixSeed(inputs.seed, 7000 + i);
    for (int s = 1; s <= stageCount(2); ++s) {
        const int pieces = paramsFor(inputs.curves[2], s).pieces;
        int chosen = -1;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (!pictureSuits(pictures[i], pieces) || s - lastUse[i] <= kPictureGap) continue;
            const auto key = std::tuple(lastUse[i], uses[i], tie[i]);
            if (chosen < 0 || key < std::tuple(lastUse[chosen], uses[chosen], tie[chosen]))
                chosen = static_cast<int>(i);
        }
        if (chosen < 0)
            throw std::runtime_error("shape stage " + std::to_string(s) + ": fewer than " +
                                     std::to_string(kPictureGap + 1) + " pictures suit " +
                                     std::to_string(pieces) + " pieces");
        schedule.push_back({chosen, hasOwnMirror(pictures[chosen]) && uses[chosen] % 2 == 1});
        ++uses[chosen];
        lastUse[chosen] = s;
    }
    return schedule;
}

struct PicturePlan {
    const DesignInputs* inputs = nullptr;
    std::vector<ScheduledPicture> schedule;  // by stage
};

// The stage's own picture, the way round the schedule says for the first two thirds of the
// attempts and the other way round (where it has one) for the rest.
std::optional<Picture> pictureFor(const PicturePlan& plan, int stage, int attempt) {
    if (stage < 1 || stage >= static_cast<int>(plan.schedule.size())) return std::nullopt;
    const ScheduledPicture& s = plan.schedule[stage];
    const Picture& p = plan.inputs->pictures[s.picture];
    const bool flip = attempt >= 2 * kAttempts / 3 && hasOwnMirror(p);
    return s.mirrored != flip ? mirroredPicture(p) : p;
}

std::optional<Candidate> makeCandidate(const PicturePlan& pictures, int mode, int stage,
                                       const StageParams& params, BoardStyle style,
                                       DesignRandom& rng, int attempt,
                                       std::map<std::string, int>& misses) {
    Candidate out;
    auto miss = [&](const std::string& why) {
        ++misses[why];
        return std::nullopt;
    };
    std::vector<std::vector<Cell>> pieces;
    if (mode == 1) {
        // Two boards side by side with a free column between them.
        const int leftCount = params.pieces / 2, rightCount = params.pieces - leftCount;
        int offset = 0;
        for (int count : {leftCount, rightCount}) {
            auto sizes = pieceSizes(count, params.smallest, params.largest, rng);
            int area = 0;
            for (int s : sizes) area += s;
            // Each part is a puzzle of its own: small pieces grow, up to the curve's largest
            // size, until it has enough cells.
            for (int k = rng.below(count), tries = 0; area < kMinPartCells && tries < 4 * count;
                 k = (k + 1) % count, ++tries)
                if (sizes[k] < params.largest) ++sizes[k], ++area;
            if (area < kMinPartCells) return miss("a part too small for the curve's sizes");
            const auto blob = growBoard(area, 5, 6, style, rng);
            if (!blob) return miss("no board grown");
            auto cut = cutRegion(*blob, sizes, rng);
            if (!cut) return miss("board not cut");
            int minX = 1 << 20, maxX = -(1 << 20);
            for (const Cell& c : *blob) minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
            for (auto& p : *cut) {
                for (Cell& c : p) c.x += offset - minX;
                pieces.push_back(std::move(p));
            }
            offset += maxX - minX + 1 + 1 + rng.below(2);
        }
    } else if (mode == 2) {
        const auto picture = pictureFor(pictures, stage, attempt);
        if (!picture) return miss("no picture fits");
        out.picture = picture->name;
        const auto sizes = sizesForArea(static_cast<int>(picture->cells.size()), params.pieces,
                                        params.smallest, params.largest, rng);
        if (!sizes) return miss("no piece sizes fit the picture");
        auto cut = cutRegion(CellSet(picture->cells.begin(), picture->cells.end()), *sizes, rng);
        if (!cut) return miss("board not cut");
        pieces = std::move(*cut);
    } else {
        const auto sizes = pieceSizes(params.pieces, params.smallest, params.largest, rng);
        int area = 0;
        for (int s : sizes) area += s;
        const int maxWidth = std::min(10, 3 + area / 5);
        const int maxHeight = std::min(7, 2 + area / 7);
        const auto blob = growBoard(area, maxWidth, maxHeight, style, rng);
        if (!blob) return miss("no board grown");
        auto cut = cutRegion(*blob, sizes, rng);
        if (!cut) return miss("board not cut");
        pieces = std::move(*cut);
    }
    const Layout layout = makeLayout(std::move(pieces));
    if (style != BoardStyle::blob && mode != 2) {
        BoardMask board;
        board.offBoard.fill(true);
        for (const Cell& c : layout.board)
            if (insideGrid(c.x, c.y)) board.offBoard[cellIndex(c.x, c.y)] = false;
        if (layout.width > kColumns || layout.height > kRows || !isShaped(boardFigures(board)))
            return miss("the board came out a plain blob");
    }
    if (layout.width > kColumns || layout.height > kRows - 4) return miss("board too large");
    const int count = static_cast<int>(layout.pieces.size());
    if (count > kMaxPieces || (modeHasFakePiece(mode) && count > kMaxPieces - 1))
        return miss("too many pieces");

    // Slot numbers decide the scatter order and, in spin and fusion, the start turns: try a
    // few orders and keep the best.
    const int left = (kColumns - layout.width) / 2;
    std::optional<FakePiece> extra;
    if (modeHasFakePiece(mode)) {
        std::vector<int> identity(count);
        for (int i = 0; i < count; ++i) identity[i] = i;
        extra =
            makeExtraPiece(mode, placeOnGrid(layout, identity, left, kRows - layout.height), rng);
        if (!extra) return miss("no extra piece found");
    }
    std::optional<StageFiles> best;
    int bestTurned = -1;
    for (int bottom = std::max(3, 11 - layout.height / 2); bottom + layout.height <= kRows && !best;
         ++bottom) {
        for (int order = 0; order < 10; ++order) {
            std::vector<int> slots(count);
            for (int i = 0; i < count; ++i) slots[i] = i;
            for (int i = count - 1; i > 0; --i) std::swap(slots[i], slots[rng.below(i + 1)]);
            StageFiles files = placeOnGrid(layout, slots, left, bottom);
            files.fake = extra;
            if (!scatterClear(mode, stage, files)) continue;
            const int turned = modeTurnsPieces(mode) ? turnedCount(stage, files) : 0;
            if (turned > bestTurned) {
                bestTurned = turned;
                best = std::move(files);
            }
            if (!modeTurnsPieces(mode) || turned == count) break;
        }
    }
    if (!best) return miss("the scatter reaches the board");
    out.files = std::move(*best);
    out.exam = examineStage(mode, stage, out.files, kCap);
    if (!out.exam.faults.empty()) return miss(out.exam.faults.front());
    return out;
}

}  // namespace

namespace {

// The style of a stage's board. In every block of the curve, four stages in ten grow plain
// blobs and the others are branchy, holed or notched, at places in the block drawn from the
// seed, so hard and easy stages alike come in every style.
// A stage made again after coming out like an earlier one (salt above 0) moves on to the
// next style, since a small board may have only one way to be grown in a style. Boards too
// small to close a hole around grow bites instead.
BoardStyle styleOf(const DesignInputs& inputs, int mode, int stage, int salt) {
    if (mode == 2) return BoardStyle::blob;
    const StageParams params = paramsFor(inputs.curves[mode], stage);
    // A double board is two boards of half the pieces each.
    const int piecesPerBoard = mode == 1 ? params.pieces / 2 : params.pieces;
    const bool roomForHole = piecesPerBoard * (params.smallest + params.largest) >= 2 * 14;
    auto fit = [&](BoardStyle s) {
        return s == BoardStyle::holed && !roomForHole ? BoardStyle::notched : s;
    };
    constexpr BoardStyle all[4] = {BoardStyle::blob, BoardStyle::branchy, BoardStyle::holed,
                                   BoardStyle::notched};
    if (salt > 0) {
        const BoardStyle first = styleOf(inputs, mode, stage, 0);
        const int at =
            static_cast<int>(std::find(std::begin(all), std::end(all), first) - std::begin(all));
        return fit(all[(at + salt) % 4]);
    }
    const int block = inputs.curves[mode].block;
    const int blockStart = ((stage - 1) / block) * block + 1;
    DesignRandom r(mixSeed(inputs.seed, 500000 + mode * 10000 + blockStart));
    std::vector<int> order(block);
    for (int i = 0; i < block; ++i) order[i] = i;
    for (int i = block - 1; i > 0; --i) std::swap(order[i], order[r.below(i + 1)]);
    const int rank =
        static_cast<int>(std::find(order.begin(), order.end(), stage - blockStart) - order.begin());
    const int blobs = (4 * block + 9) / 10;
    if (rank < blobs) return BoardStyle::blob;
    return fit(all[1 + (rank - blobs + r.below(3)) % 3]);
}

// The passing candidates of one stage (each with exactly one solution), up to kCandidates.
std::vector<Candidate> candidatesFor(const DesignInputs& inputs, int mode, int stage, int salt) {
    const StageParams params = paramsFor(inputs.curves[mode], stage);
    const BoardStyle style = styleOf(inputs, mode, stage, salt);
    const auto started = std::chrono::steady_clock::now();
    std::vector<Candidate> found;
    std::map<std::string, int> misses;
    PicturePlan pictures;
    if (mode == 2) {
        pictures.inputs = &inputs;
        pictures.schedule = pictureSchedule(inputs);
    }
    for (int attempt = 0; attempt < kAttempts && static_cast<int>(found.size()) < kCandidates;
         ++attempt) {
        DesignRandom rng(mixSeed(mixSeed(inputs.seed, mode * 100000 + stage),
                                 static_cast<std::uint64_t>(salt) * 1000 + attempt));
        // When the first half of the attempts made nothing at all (in spin and fusion the
        // seeded turns can leave too few pieces turned), one piece more or less is tried.
        // The other modes keep to the curve's count.
        StageParams tried = params;
        if (modeTurnsPieces(mode) && attempt >= kAttempts / 2 && found.empty())
            tried.pieces += (attempt % 2) ? 1 : -1;
        auto c = makeCandidate(pictures, mode, stage, tried, style, rng, attempt, misses);
        if (c) {
            c->salt = salt;
            found.push_back(std::move(*c));
        }
    }
    if (std::getenv("TC_STAGE_TRACE"))
        std::fprintf(
            stderr, "mode %d stage %d: %zu candidates, %.0f ms\n", mode, stage, found.size(),
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
    if (found.empty()) {
        std::string why;
        for (const auto& [reason, n] : misses) why += "\n  " + std::to_string(n) + "x " + reason;
        const std::string picture =
            mode == 2 ? " (picture \"" + pictureFor(pictures, stage, 0)->name + "\")" : "";
        throw std::runtime_error("no stage could be made for mode " + std::to_string(mode) +
                                 " stage " + std::to_string(stage) + picture + ":" + why);
    }
    return found;
}

// How far an effort is from the target, as a ratio (a/b compared with c/d in integers).
bool closerTo(std::uint64_t target, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t t = target + 1, x = a + 1, y = b + 1;
    const unsigned __int128 ratioA = std::max(x, t), belowA = std::min(x, t);
    const unsigned __int128 ratioB = std::max(y, t), belowB = std::min(y, t);
    return ratioA * belowB < ratioB * belowA;
}

GeneratedStage taken(Candidate& c, int mode, int stage, std::uint64_t target) {
    GeneratedStage out;
    out.mode = mode;
    out.stage = stage;
    out.files = std::move(c.files);
    out.exam = std::move(c.exam);
    out.picture = c.picture;
    out.salt = c.salt;
    out.target = static_cast<double>(target);
    return out;
}

// Chooses the stages of the game from their candidates, in stage order and mode by mode,
// so that the result depends on the inputs alone, not on the threads that made the
// candidates. A candidate is admissible when none of its parts shows an arrangement an
// earlier part showed, its outlines stay within their limits, and (after the first stages of
// a mode) it has a dead end somewhere. Within the saw-tooth each stage takes the admissible
// candidate nearest its target, under three times the hardest of the ten stages before it,
// and the last stage of a block is its hardest. In every block of kClimbBlock stages the
// upper half of each saw-tooth block is at least the median of the block before (the last
// block: kLastBlockMargin times the highest median), so the curve never falls. A stage
// whose candidates cannot meet all that is given more candidates with new salts.
class Chooser {
public:
    explicit Chooser(const DesignInputs& inputs) : inputs_(inputs) {}

    std::vector<GeneratedStage> chooseBlock(int mode, int firstStage,
                                            std::vector<std::vector<Candidate>> pools) {
        const int count = static_cast<int>(pools.size());
        ModeState& state = modes_[mode];
        // The saw-tooth targets come from the first candidates alone: stage p of the block aims
        // at the quantile 0.1 + 0.8 p / (block - 1) of their efforts.
        std::vector<std::uint64_t> efforts;
        for (const auto& pool : pools)
            for (const Candidate& c : pool) efforts.push_back(c.exam.effort);
        std::sort(efforts.begin(), efforts.end());
        std::vector<std::uint64_t> targets(count);
        for (int p = 0; p < count; ++p) {
            const double q = count > 1 ? 0.1 + 0.8 * p / (count - 1) : 0.5;
            targets[p] = efforts[static_cast<std::size_t>(q * (efforts.size() - 1) + 0.5)];
        }
        const std::uint64_t floor = floorFor(mode, firstStage);
        std::vector<int> salts(count, 0);
        auto extend = [&](int p, const char* why) {
            if (salts[p] >= kMaxSalt) {
                std::map<std::string, int> reasons;
                for (const Candidate& c : pools[p]) {
                    const char* r = refusal(mode, firstStage + p, c);
                    ++reasons[r ? r : "admissible, effort " + std::to_string(c.exam.effort)];
                }
                std::string list;
                for (const auto& [r, n] : reasons) list += "\n  " + std::to_string(n) + "x " + r;
                throw std::runtime_error(
                    std::string(modeName(mode)) + " stage " + std::to_string(firstStage + p) +
                    ": " + why + " after " + std::to_string(kMaxSalt) + " new salts (floor " +
                    std::to_string(floor) + ", ceiling " + std::to_string(ceilingFor(state)) +
                    "); its candidates:" + list);
            }
            auto more = candidatesFor(inputs_, mode, firstStage + p, ++salts[p]);
            if (std::getenv("TC_STAGE_TRACE"))
                std::fprintf(stderr, "mode %d stage %d: more candidates, salt %d (%s)\n", mode,
                             firstStage + p, salts[p], why);
            for (Candidate& c : more) pools[p].push_back(std::move(c));
        };

        // The last stage is the block's hardest, so it is chosen first and its arrangement
        // and outlines are held for it; the others stay at or under its effort. It is raised
        // to a harder candidate when a stage before it finds nothing easy enough.
        const int last = count - 1;
        const std::uint64_t lastCeiling = ceilingFor(state);
        std::optional<std::size_t> held;
        // With `above`, the easiest admissible candidate harder than that, if there is one
        // (false when there is none: the held one stays).
        auto hold = [&](std::optional<std::uint64_t> above) {
            if (held) release(mode, pools[last][*held]);
            const std::optional<std::size_t> before = held;
            held.reset();
            for (;;) {
                std::optional<std::size_t> best;
                for (std::size_t i = 0; i < pools[last].size(); ++i) {
                    const Candidate& c = pools[last][i];
                    if (c.exam.effort < floor || c.exam.effort > lastCeiling) continue;
                    if (above && c.exam.effort <= *above) continue;
                    if (!admissible(mode, firstStage + last, c)) continue;
                    const bool better =
                        !best || (above ? c.exam.effort < pools[last][*best].exam.effort
                                        : closerTo(targets[last], c.exam.effort,
                                                   pools[last][*best].exam.effort));
                    if (better) best = i;
                }
                if (best || above) {
                    held = best ? best : before;
                    reserve(mode, pools[last][*held]);
                    return bool(best);
                }
                extend(last, "no candidate to end the block on");
            }
        };
        hold(std::nullopt);

        std::vector<GeneratedStage> out;
        for (int p = 0; p < last; ++p) {
            const int stage = firstStage + p;
            const bool upper = 2 * p >= count;
            for (;;) {
                const std::uint64_t low = upper ? floor : 0;
                const std::uint64_t ceiling = ceilingFor(state);
                const std::uint64_t high = std::min(ceiling, pools[last][*held].exam.effort);
                std::size_t best = pools[p].size();
                bool tooHardForTheLast = false;
                for (std::size_t i = 0; i < pools[p].size(); ++i) {
                    const Candidate& c = pools[p][i];
                    if (c.exam.effort < low || !admissible(mode, stage, c)) continue;
                    if (c.exam.effort > high) {
                        tooHardForTheLast |= c.exam.effort <= ceiling;
                        continue;
                    }
                    if (best == pools[p].size() ||
                        closerTo(targets[p], c.exam.effort, pools[p][best].exam.effort))
                        best = i;
                }
                // Held back only by the last stage: that one gets harder where it can, rather
                // than this block easier.
                if (best == pools[p].size() && tooHardForTheLast) {
                    if (hold(pools[last][*held].exam.effort)) continue;
                    // Nothing harder to end on yet: more candidates for the last stage and
                    // for this one by turns.
                    if (salts[last] <= salts[p]) {
                        extend(last, "no candidate hard enough to end the block");
                        continue;
                    }
                }
                if (best == pools[p].size()) {
                    if (std::getenv("TC_STAGE_TRACE")) {
                        std::string list;
                        for (const Candidate& c : pools[p])
                            list += " " + std::to_string(c.exam.effort) +
                                    (admissible(mode, stage, c) ? "" : "x");
                        std::fprintf(stderr, "mode %d stage %d: wants %llu to %llu, has%s\n", mode,
                                     stage, static_cast<unsigned long long>(low),
                                     static_cast<unsigned long long>(high), list.c_str());
                    }
                    extend(p, "no admissible candidate in its effort range");
                    continue;
                }
                take(mode, pools[p][best]);
                out.push_back(taken(pools[p][best], mode, stage, targets[p]));
                break;
            }
        }
        record(mode, pools[last][*held].exam.effort);
        out.push_back(taken(pools[last][*held], mode, firstStage + last, targets[last]));
        return out;
    }

private:
    struct ModeState {
        std::vector<std::uint64_t> efforts;  // chosen so far, stage 1 first
        std::vector<std::uint64_t> medians;  // of every finished climb block
    };

    // The least effort the upper half of each saw-tooth block of this climb block needs.
    std::uint64_t floorFor(int mode, int firstStage) const {
        const ModeState& state = modes_[mode];
        const int block = (firstStage - 1) / kClimbBlock;
        if (block == 0 || state.medians.empty()) return 0;
        const std::uint64_t before = state.medians.back();
        if (block != (stageCount(mode) - 1) / kClimbBlock) return before;
        const std::uint64_t highest = *std::max_element(state.medians.begin(), state.medians.end());
        return std::max(before,
                        static_cast<std::uint64_t>(std::ceil(kLastBlockMargin * double(highest))));
    }

    static std::uint64_t ceilingFor(const ModeState& state) {
        if (state.efforts.empty()) return ~std::uint64_t{0};
        std::uint64_t before = 0;
        const std::size_t n = state.efforts.size();
        for (std::size_t i = n > 10 ? n - 10 : 0; i < n; ++i)
            before = std::max(before, state.efforts[i]);
        return 3 * before + 3;
    }

    bool admissible(int mode, int stage, const Candidate& c) const {
        return !refusal(mode, stage, c);
    }

    // Why a candidate may not be taken, or null.
    const char* refusal(int mode, int stage, const Candidate& c) const {
        if (stage >= kDeadEndsFrom && freeOfDeadEnds(c.exam.effort, c.exam.pieces))
            return "no dead end";
        const auto keys = partArrangementKeys(c.files);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (arrangements_.count(keys[k])) return "an arrangement shown before";
            for (std::size_t j = 0; j < k; ++j)
                if (keys[j] == keys[k]) return "two parts alike";
        }
        if (!outlines_.allows(mode, partOutlineKeys(c.files))) return "an outline used up";
        return nullptr;
    }

    void reserve(int mode, const Candidate& c) {
        for (const auto& k : partArrangementKeys(c.files)) arrangements_.insert(k);
        outlines_.add(mode, partOutlineKeys(c.files));
    }
    void release(int mode, const Candidate& c) {
        for (const auto& k : partArrangementKeys(c.files)) arrangements_.erase(k);
        outlines_.remove(mode, partOutlineKeys(c.files));
    }
    void record(int mode, std::uint64_t effort) {
        ModeState& state = modes_[mode];
        state.efforts.push_back(effort);
        if (state.efforts.size() % kClimbBlock == 0)
            state.medians.push_back(medianOf(std::vector<std::uint64_t>(
                state.efforts.end() - kClimbBlock, state.efforts.end())));
    }
    void take(int mode, const Candidate& c) {
        reserve(mode, c);
        record(mode, c.exam.effort);
    }

    const DesignInputs& inputs_;
    std::set<std::string> arrangements_;
    OutlineUses outlines_;
    ModeState modes_[kModeCount];
};

}  // namespace

std::vector<GeneratedStage> generateBlock(const DesignInputs& inputs, int mode, int firstStage) {
    const int block = inputs.curves[mode].block;
    const int last = std::min(stageCount(mode), firstStage + block - 1);
    std::vector<std::vector<Candidate>> pools;
    for (int s = firstStage; s <= last; ++s) pools.push_back(candidatesFor(inputs, mode, s, 0));
    Chooser chooser(inputs);
    return chooser.chooseBlock(mode, firstStage, std::move(pools));
}

BoardMask matchBoard() {
    BoardMask board;
    board.offBoard.fill(true);
    for (int c = 3; c <= 8; ++c)
        for (int r = 10; r <= 14; ++r) board.offBoard[cellIndex(c, r)] = false;
    return board;
}

StageSet generateAll(const DesignInputs& inputs, int threads,
                     const std::function<void(int, int)>& progress, int stagesPerMode) {
    // The first candidates of every stage on the threads, each stage in its own place; then
    // the choice, in stage order on this thread.
    struct Job {
        int mode, stage;
    };
    std::vector<Job> jobs;
    auto madeIn = [&](int mode) {
        return stagesPerMode > 0 ? std::min(stagesPerMode, stageCount(mode)) : stageCount(mode);
    };
    for (int mode = 0; mode < kModeCount; ++mode)
        for (int s = 1; s <= madeIn(mode); ++s) jobs.push_back({mode, s});
    const int total = static_cast<int>(jobs.size());
    std::vector<std::vector<Candidate>> pools(total);
    std::atomic<int> done{0};
    std::mutex reportLock;
    tc::parallel::forEach(total, threads, [&](int i) {
        pools[i] = candidatesFor(inputs, jobs[i].mode, jobs[i].stage, 0);
        const int d = ++done;
        if (progress) {
            std::lock_guard<std::mutex> lock(reportLock);
            progress(d, total);
        }
    });

    StageSet set;
    Chooser chooser(inputs);
    for (int i = 0; i < total;) {
        const int mode = jobs[i].mode;
        const int block = inputs.curves[mode].block;
        const int count = std::min(block, madeIn(mode) - jobs[i].stage + 1);
        std::vector<std::vector<Candidate>> blockPools;
        for (int k = 0; k < count; ++k) blockPools.push_back(std::move(pools[i + k]));
        for (GeneratedStage& g : chooser.chooseBlock(mode, jobs[i].stage, std::move(blockPools)))
            set.stages.push_back(std::move(g));
        i += count;
    }

    // Board files are shared by stages with the same board; numbers run from 1, skipping the
    // match board.
    std::map<std::vector<std::uint8_t>, int> numberOf;
    int nextNumber = 1;
    for (GeneratedStage& g : set.stages) {
        const auto bytes = writeBoard(g.files.board);
        auto it = numberOf.find(bytes);
        if (it == numberOf.end()) {
            if (nextNumber == kMatchBoard) ++nextNumber;
            it = numberOf.emplace(bytes, nextNumber++).first;
            set.boards[it->second] = g.files.board;
        }
        g.files.level.boardNumber = it->second;
    }
    set.boards[kMatchBoard] = matchBoard();
    return set;
}

std::map<std::string, std::vector<std::uint8_t>> setFiles(const StageSet& set) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& [number, board] : set.boards) files[boardFileName(number)] = writeBoard(board);
    for (const GeneratedStage& g : set.stages) {
        files[levelFileName(g.mode, g.stage)] = writeLevel(g.files.level);
        if (g.files.fake) files[fakePieceFileName(g.mode, g.stage)] = writeFakePiece(*g.files.fake);
    }
    return files;
}

}  // namespace tc::stagetools
