// Small builders shared by the puzzle-rules tests: boards from cell lists, levels from piece
// cell lists, and an in-memory asset folder for the loader.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/format/StageFormat.h"
#include "game/rules/StageLoader.h"

namespace rules_test {

using tc::rules::Cell;

inline tc::stage::BoardMask boardOf(const std::vector<Cell>& cells) {
    tc::stage::BoardMask b;
    b.offBoard.fill(true);
    for (const Cell& c : cells) b.offBoard[tc::stage::cellIndex(c.x, c.y)] = false;
    return b;
}

inline std::vector<Cell> rectangle(int left, int bottom, int width, int height) {
    std::vector<Cell> cells;
    for (int c = left; c < left + width; ++c)
        for (int r = bottom; r < bottom + height; ++r) cells.push_back({c, r});
    return cells;
}

// Piece k of `pieces` gets its cells; the first cell of each carries the pivot byte.
inline tc::stage::LevelData levelOf(const std::vector<std::vector<Cell>>& pieces,
                                    int boardNumber = 1) {
    tc::stage::LevelData level;
    level.boardNumber = boardNumber;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        for (std::size_t i = 0; i < pieces[k].size(); ++i)
            level.cells[tc::stage::cellIndex(pieces[k][i].x, pieces[k][i].y)] =
                static_cast<std::uint8_t>(i == 0 ? tc::stage::kPivotBase + k : k);
    return level;
}

struct AssetFolder {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::set<std::string> damaged;  // there, but unreadable (a folder, a file too large)

    tc::rules::AssetReader reader() const {
        return [this](const std::string& name) {
            using tc::rules::AssetFile;
            if (damaged.count(name)) return AssetFile{AssetFile::State::damaged, {}};
            auto it = files.find(name);
            return it == files.end() ? AssetFile{} : AssetFile::of(it->second);
        };
    }
};

}  // namespace rules_test
