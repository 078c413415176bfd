// libFuzzer target for the stage files: the same bytes go to the board, level and extra-piece
// readers. Each must accept exactly the inputs its format allows, and what it accepts must
// be written back byte for byte (bits and bytes the format ignores aside) and read back
// equal. The piece grouping of an accepted level and the asset names built from numbers in
// the input are checked too.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz/common/FuzzSupport.h"
#include "game/format/StageFormat.h"

namespace {

using namespace tc::stage;
using tcfuzz::check;
using Bytes = std::vector<std::uint8_t>;

void checkError(bool ok, FormatError error, std::size_t size, std::size_t needed) {
    if (ok) {
        check(error == FormatError::none, "accepted file reports no error");
    } else if (size == 0) {
        check(error == FormatError::empty, "empty file reported as empty");
    } else if (size < needed) {
        check(error == FormatError::tooShort, "short file reported as short");
    } else {
        check(error != FormatError::none && error != FormatError::empty &&
                  error != FormatError::tooShort,
              "long enough file refused for its content");
    }
    check(describe(error) != nullptr, "every error has a description");
}

void checkBoard(std::span<const std::uint8_t> bytes) {
    BoardMask board;
    FormatError error = FormatError::badCellValue;
    bool ok = readBoard(bytes, board, &error);
    checkError(ok, error, bytes.size(), kBoardFileBytes);
    check(ok == (bytes.size() >= std::size_t(kBoardFileBytes)), "board accepted when long enough");
    if (!ok) return;
    Bytes written = writeBoard(board);
    Bytes expected(bytes.begin(), bytes.begin() + kBoardFileBytes);
    expected.back() &= 0xF0;  // the four bits past cell 203
    check(written == expected, "board written back bit for bit");
    BoardMask again;
    check(readBoard(written, again) && again == board, "board round trip");
    int cells = 0;
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) cells += board.isBoardCell(c, r) ? 1 : 0;
    check(cells == board.boardCellCount(), "board cell count");
    check(!board.isBoardCell(-1, 0) && !board.isBoardCell(kColumns, 0) &&
              !board.isBoardCell(0, kRows),
          "cells outside the grid are never board cells");
}

void checkLevel(std::span<const std::uint8_t> bytes) {
    LevelData level;
    FormatError error = FormatError::none;
    bool ok = readLevel(bytes, level, &error);
    checkError(ok, error, bytes.size(), kLevelFileBytes);
    bool allowed = bytes.size() >= std::size_t(kLevelFileBytes);
    for (int i = 0; allowed && i < kCellCount; ++i) allowed = isAllowedCellValue(bytes[4 + i]);
    check(ok == allowed, "level accepted exactly when every cell byte is allowed");
    if (!ok) return;
    Bytes written = writeLevel(level);
    check(written == Bytes(bytes.begin(), bytes.begin() + kLevelFileBytes),
          "level written back byte for byte");
    LevelData again;
    check(readLevel(written, again) && again == level, "level round trip");

    int pieceCells = 0;
    for (std::uint8_t v : level.cells) pieceCells += v == kNoPiece ? 0 : 1;
    int grouped = 0;
    auto pieces = collectPieces(level);
    for (int k = 0; k < kMaxPieces; ++k) {
        const LevelPiece& piece = pieces[k];
        grouped += int(piece.cells.size());
        int pivots = 0;
        bool pivotIsCell = piece.pivotBytes == 0;
        for (const auto& cell : piece.cells) {
            check(insideGrid(cell.column, cell.row), "piece cell inside the grid");
            std::uint8_t v = level.at(cell.column, cell.row);
            check(pieceOfCellValue(v) == k, "piece cell carries its piece number");
            pivots += v >= kPivotBase ? 1 : 0;
            pivotIsCell = pivotIsCell || cell == piece.pivot;
        }
        check(pivots == piece.pivotBytes, "pivot bytes counted");
        check(pivotIsCell, "pivot is one of the piece's cells");
    }
    check(grouped == pieceCells, "every piece cell grouped once");
}

void checkFake(std::span<const std::uint8_t> bytes) {
    FakePiece piece;
    FormatError error = FormatError::none;
    bool ok = readFakePiece(bytes, piece, &error);
    checkError(ok, error, bytes.size(), kFakeFileBytes);
    check(ok == (bytes.size() >= std::size_t(kFakeFileBytes) && bytes[kFakeCentre] != 0),
          "extra piece accepted exactly when its centre is set");
    if (!ok) return;
    Bytes written = writeFakePiece(piece);
    Bytes expected(bytes.begin(), bytes.begin() + kFakeFileBytes);
    for (auto& b : expected) b = b ? 1 : 0;
    check(written == expected, "extra piece written back");
    FakePiece again;
    check(readFakePiece(written, again) && again == piece, "extra piece round trip");
    check(piece.at(2, 2) && piece.cellCount() >= 1, "extra piece has its centre");
}

std::int32_t int32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t(at + i < bytes.size() ? bytes[at + i] : 0) << (8 * i);
    return std::int32_t(v);
}

// Board numbers come from level files (any 32-bit value); modes are 0..5 and stage numbers
// any value the progress holds. No name may come out cut short.
void checkNames(std::span<const std::uint8_t> bytes) {
    int mode = bytes.empty() ? 0 : bytes[0] % kModeCount;
    int stage = int32At(bytes, 1);
    int boardNumber = int32At(bytes, 5);
    char full[64];
    std::snprintf(full, sizeof full, "board/%03d.dat", boardNumber);
    check(boardFileName(boardNumber) == full, "board name complete");
    std::snprintf(full, sizeof full, "level/%d%03d.dat", mode, stage);
    check(levelFileName(mode, stage) == full, "level name complete");
    std::snprintf(full, sizeof full, "level/fake_%d%03d.dat", mode, stage);
    check(fakePieceFileName(mode, stage) == full, "extra piece name complete");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's size, so a read past the end is caught.
    Bytes copy(data, data + size);
    std::span<const std::uint8_t> bytes(copy);
    checkBoard(bytes);
    checkLevel(bytes);
    checkFake(bytes);
    checkNames(bytes);
    return 0;
}
