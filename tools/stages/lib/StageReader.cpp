/*
 * Turns the files of one stage into parsed data plus a list of fault sentences, and puts the match
 * board through seeded trial matches. loadStage reads the level first, because the level names its
 * board, then checks the pieces and last the extra piece. A level or board that cannot be parsed
 * ends the walk at once, while lesser faults are collected and reading goes on. Both entry points
 * read boards through readBoardStrict, which appends to the caller's fault list.
 */
#include "tools/stages/lib/StageReader.h"

#include <algorithm>

#include "tools/stages/lib/AtomicFile.h"

namespace tc::stagetools {

using namespace tc::stage;

const char* modeName(int mode) {
    static const char* const names[6] = {"classic", "double", "shape", "spin", "trick", "fusion"};
    // The position in the table is the mode number, so the order is fixed: StageRules.cpp tests
    // for mode 2, shape, by its number.
    return mode >= 0 && mode < 6 ? names[mode] : "unknown";
}

static bool readBoardStrict(const std::string& folder, int number, BoardMask& board,
                            std::vector<std::string>& faults) {
    const std::string name = boardFileName(number);
    const auto bytes = readWholeFile(folder + "/" + name);
    if (!bytes) {
        faults.push_back(name + ": missing");
        return false;
    }
    FormatError error;
    if (!readBoard(*bytes, board, &error)) {
        faults.push_back(name + ": " + describe(error));
        return false;
    }
    // From here on the board is parsed, so a wrong length or stray bits are reported but the
    // result is still true and the caller carries on.
    if (bytes->size() != kBoardFileBytes)
        faults.push_back(name + ": " + std::to_string(bytes->size()) + " bytes instead of 26");
    // 26 bytes hold 208 bits and the grid fills the first 204, which leaves the low half of byte
    // 25.
    if ((*bytes)[25] & 0x0F) faults.push_back(name + ": the unused last 4 bits are set");
    return true;
}

LoadedStage loadStage(const std::string& folder, int mode, int stage) {
    LoadedStage out;
    auto& faults = out.faults;
    const std::string levelName = levelFileName(mode, stage);
    const auto levelBytes = readWholeFile(folder + "/" + levelName);
    if (!levelBytes) {
        faults.push_back(levelName + ": missing");
        return out;
    }
    FormatError error;
    if (!readLevel(*levelBytes, out.files.level, &error)) {
        faults.push_back(levelName + ": " + describe(error));
        return out;
    }
    if (levelBytes->size() != kLevelFileBytes)
        faults.push_back(levelName + ": " + std::to_string(levelBytes->size()) +
                         " bytes instead of 208");
    const int board = out.files.level.boardNumber;
    // Tested before any board is opened: an ordinary stage may neither go without a board nor
    // borrow the one kept for matches.
    if (board <= 0 || board == kMatchBoard) {
        faults.push_back(levelName + ": board number " + std::to_string(board) +
                         (board == kMatchBoard ? " is the match board" : " loads nothing"));
        return out;
    }
    if (!readBoardStrict(folder, board, out.files.board, faults)) return out;

    const auto pieces = collectPieces(out.files.level);
    // Piece numbers must run from 0 without a break, and count is the length of that first run.
    // With pieces 0, 1 and 3 present it is 2, and the next loop reports piece 3.
    int count = 0;
    while (count < kMaxPieces && !pieces[count].cells.empty()) ++count;
    for (int k = count; k < kMaxPieces; ++k)
        if (!pieces[k].cells.empty())
            faults.push_back(levelName + ": piece " + std::to_string(k) +
                             " follows a gap in the piece numbers");
    if (count == 0) faults.push_back(levelName + ": no pieces");
    for (int k = 0; k < count; ++k) {
        const std::string piece = levelName + ": piece " + std::to_string(k);
        if (pieces[k].pivotBytes != 1)
            faults.push_back(piece + " has " + std::to_string(pieces[k].pivotBytes) +
                             " pivot cells instead of one");
        std::vector<Cell> cells;
        for (const auto& c : pieces[k].cells) cells.push_back({c.column, c.row});
        if (!isConnected(cells)) faults.push_back(piece + " is not in one piece");
    }
    // The extra piece takes one of the kMaxPieces places. In the other modes the limit cannot be
    // passed, since count stops at kMaxPieces.
    const int allowed = modeHasFakePiece(mode) ? kMaxPieces - 1 : kMaxPieces;
    if (count > allowed)
        faults.push_back(levelName + ": " + std::to_string(count) + " pieces, at most " +
                         std::to_string(allowed) + " allowed here");

    // A missing or unreadable extra piece leaves files.fake empty but does not by itself make the
    // stage unusable, so callers must test the optional.
    if (modeHasFakePiece(mode)) {
        const std::string fakeName = fakePieceFileName(mode, stage);
        const auto fakeBytes = readWholeFile(folder + "/" + fakeName);
        if (!fakeBytes) {
            faults.push_back(fakeName + ": missing");
        } else {
            FakePiece fake;
            if (!readFakePiece(*fakeBytes, fake, &error)) {
                faults.push_back(fakeName + ": " + describe(error));
            } else {
                if (fakeBytes->size() != kFakeFileBytes)
                    faults.push_back(fakeName + ": " + std::to_string(fakeBytes->size()) +
                                     " bytes instead of 25");
                for (int i = 0; i < kFakeFileBytes; ++i)
                    if ((*fakeBytes)[i] > 1) {
                        faults.push_back(fakeName + ": byte " + std::to_string(i) +
                                         " is neither 0 nor 1");
                        // One bad byte is enough; going on could fill the list with up to 25 such
                        // lines for one file.
                        break;
                    }
                out.files.fake = fake;
            }
        }
    }
    // The decision is read from the wording of the faults. The messages above must keep the words
    // "gap" and "no pieces", or a stage with broken numbering would pass as usable. Faults such as
    // a wrong length or a split piece do not stop the examination.
    out.usable = std::none_of(faults.begin(), faults.end(), [&](const std::string& f) {
        return f.find("gap") != std::string::npos || f.find("no pieces") != std::string::npos;
    });
    return out;
}

// Checks the board by itself, then generates three rounds for each seed from 1 to matches. The
// limit of five faults is tested only between matches, so a single bad match can take the list
// past it.
std::vector<std::string> checkMatchBoard(const std::string& folder, int matches) {
    std::vector<std::string> faults;
    BoardMask board;
    if (!readBoardStrict(folder, kMatchBoard, board, faults)) return faults;
    const std::string name = boardFileName(kMatchBoard);
    std::vector<Cell> cells;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            if (board.isBoardCell(c, r)) {
                cells.push_back({c, r});
                // Columns 3 to 8 and rows 10 to 14 are allowed, an area of 6 by 5 cells.
                if (c < 3 || c > 8 || r < 10 || r > 14)
                    faults.push_back(name + ": board cell (" + std::to_string(c) + ", " +
                                     std::to_string(r) + ") lies outside the mini boards' area");
            }
    if (!isConnected(cells)) faults.push_back(name + ": the board is not in one piece");
    // Levels are generated only on a board without faults; otherwise each seed could report the
    // same cause again.
    if (!faults.empty()) return faults;
    for (int match = 1; match <= matches && faults.size() < 5; ++match) {
        // One number source serves all three rounds of a match. Made inside the round loop, it
        // would start every round from the same seed.
        PlatformRand rand(static_cast<unsigned>(match));
        for (int round = 0; round < 3; ++round) {
            const std::string where = name + ": match seeded " + std::to_string(match) +
                                      ", round " + std::to_string(round + 1);
            const auto made = generateMatchLevel(board, round, rand);
            if (!made) {
                faults.push_back(where + ": no level after 1000 tries");
                break;
            }
            const auto pieces = loadPieces(made->level, nullptr);
            // Rounds 0, 1 and 2 must have 4, 5 and 6 pieces.
            if (static_cast<int>(pieces.size()) != round + 4)
                faults.push_back(where + ": " + std::to_string(pieces.size()) + " pieces");
            for (const auto& p : collectPieces(made->level)) {
                std::vector<Cell> pc;
                for (const auto& c : p.cells) pc.push_back({c.column, c.row});
                // Empty entries are piece numbers the level does not use, so they are passed over.
                if (!pc.empty() && (pc.size() < 2 || !isConnected(pc)))
                    faults.push_back(where + ": a piece is a single cell or split");
            }
            for (const Cell& c : cells)
                if (made->level.at(c.x, c.y) == kNoPiece)
                    faults.push_back(where + ": a board cell is left uncovered");
            std::vector<GamePiece> laid = pieces;
            const auto placed = scatter(laid);
            for (std::size_t i = 0; i < laid.size(); ++i) {
                // A piece passes only if scatter reports it placed and none of its cells, position
                // plus offset, lands on the board.
                bool clear = placed[i];
                for (const Cell& o : laid[i].offsets)
                    if (board.isBoardCell(laid[i].cellPos.x + o.x, laid[i].cellPos.y + o.y))
                        clear = false;
                if (!clear)
                    faults.push_back(where + ": the scatter cannot lay a piece off the board");
            }
        }
    }
    return faults;
}

}  // namespace tc::stagetools
