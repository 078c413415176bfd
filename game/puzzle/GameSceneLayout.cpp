// The puzzle screen's layout: cells to design units and back, the board and the pieces built
// from the stage files, their outlines and the board's edge lines, the scatter, and the
// clearing of everything a round put down.
#include "game/puzzle/GameScene.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "game/format/StageFormat.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/rules/GameRules.h"
#include "game/rules/PlatformRand.h"
#include "game/rules/StageLoader.h"

namespace tc {

using namespace scene_parts;

namespace {

// Builds, places and clears the board picture and the pieces. Each slot has a model with the true
// cells and two nodes, piece and shadow, that show it; a model without offsets means an empty
// slot. Loading applies the board, then createBlock makes the nodes and drops the pieces on the
// grid, and setBlockList scatters them. resetBoard empties the slots and the counts but leaves the
// board standing.
const eng::Color3B kBoardLineColour{134, 180, 201};

// Handed to the stage loader as its way to read files. A status other than ok or missing becomes
// damaged, so a file that is absent can be told from one that cannot be used.
rules::AssetFile readAsset(const std::string& name) {
    rules::AssetFile file;
    using Status = eng::FileUtils::ReadStatus;
    Status status =
        eng::FileUtils::getInstance()->readAsset(name, stage::kMaxFileBytes, file.bytes);
    file.state = status == Status::ok        ? rules::AssetFile::State::present
                 : status == Status::missing ? rules::AssetFile::State::missing
                                             : rules::AssetFile::State::damaged;
    return file;
}

}  // namespace

eng::Vec2 GameScene::getIndex(const eng::Vec2& point) {
    return toVec(rules::cellOfPoint(point.x, point.y));
}

eng::Vec2 GameScene::getPosition(const eng::Vec2& cell) {
    rules::Point p = rules::centreOfCell(truncCell(cell));
    return {p.x, p.y};
}

// The same slot, stage and mode give the same picture, which lets a hint match its piece. In C++
// the remainder of a negative sum is not positive, so -3 is raised to 8 and the result stays
// within 0 to 10.
int GameScene::pictureNumber(int pieceId) const {
    int n = (pieceId + stage_ + mode_) % 11;
    return n < 0 ? n + 11 : n;
}

void GameScene::readLevelData() {
    rules::LoadedStage loaded = rules::loadStage(mode_, stage_, readAsset);
    // A stage that cannot be played as its files stand shows nothing: no board, no pieces.
    if (!loaded.loaded()) return;
    // The board goes in before the pieces, which createBlock drops on the same grid_. If no board
    // was read, the one already set stays.
    if (loaded.boardRead) applyBoard(loaded.grid.board());
    createBlock(loaded.pieces);
}

void GameScene::readBoardData(int boardNumber) {
    if (auto board = rules::loadBoard(boardNumber, readAsset)) applyBoard(*board);
}

void GameScene::applyBoard(const stage::BoardMask& board) {
    grid_.setBoard(board);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            eng::RefPtr<eng::Sprite>& picture = gridSprites_[stage::cellIndex(c, r)];
            if (!board.isBoardCell(c, r) || picture) continue;
            if (eng::Sprite* grid = eng::Sprite::createWithSpriteFrameName("grid.png")) {
                grid->setPosition(getPosition({static_cast<float>(c), static_cast<float>(r)}));
                addChild(grid, kGridZ);
                picture = grid;
            }
        }
    }
}

Board GameScene::cell(int column, int row) const {
    Board out;
    if (!stage::insideGrid(column, row)) {
        out.offBoard = true;  // outside the grid is no part of the board
        return out;
    }
    out.offBoard = !grid_.isBoardCell({column, row});
    out.coverCount = grid_.coverAt({column, row});
    if (!out.offBoard) {
        out.gridSprite = gridSprites_[stage::cellIndex(column, row)];
        out.cellIndex = {static_cast<float>(column), static_cast<float>(row)};
    }
    return out;
}

const rules::GamePiece* GameScene::pieceModel(int slot) const {
    if (slot < 0 || slot >= kSlots || models_[slot].offsets.empty()) return nullptr;
    return &models_[slot];
}

eng::Vec2 GameScene::piecePosition(int slot) const {
    return slot >= 0 && slot < kSlots ? pieces_[slot]->getPosition() : eng::Vec2();
}

// Stops at the first empty slot: with 0, 1 and 3 filled it returns 2. Slots have to be filled from
// 0 without gaps for models() to hold every piece at the index of its slot.
int GameScene::usedSlots() const {
    int n = 0;
    while (n < kSlots && !models_[n].offsets.empty()) ++n;
    return n;
}

std::vector<rules::GamePiece> GameScene::models() const {
    return {models_.begin(), models_.begin() + usedSlots()};
}

int GameScene::slotOf(const BlockNode* node, bool shadows) const {
    if (!node) return kNone;
    for (int j = 0; j < kSlots; ++j)
        if (pieces_[j].get() == node || (shadows && shadows_[j].get() == node)) return j;
    return kNone;
}

// Expects pieces whose cover is not yet in grid_, since the drop at the end of the loop body
// counts them; createLevel clears the counts first for this reason.
void GameScene::createBlock(const std::vector<rules::GamePiece>& built) {
    for (const rules::GamePiece& gp : built) {
        int j = gp.slot;
        if (j < 0 || j >= kSlots) continue;
        BlockNode* piece = BlockNode::create();
        BlockNode* shadow = BlockNode::create();
        if (!piece || !shadow) continue;
        pieces_[j] = piece;
        shadows_[j] = shadow;
        // The model keeps exactly the cells the nodes got, so the two always pair up.
        rules::GamePiece model = gp;
        model.offsets.clear();
        model.straddling = false;  // decided by this screen's own drop below
        char frame[32];
        std::snprintf(frame, sizeof frame, "block%02d.png", pictureNumber(j));
        for (const rules::Cell& o : gp.offsets) {
            Block* cell = Block::create();
            Block* shade = Block::create();
            if (!cell || !shade) continue;
            cell->pieceId = shade->pieceId = j;
            if (eng::Sprite* image = eng::Sprite::createWithSpriteFrameName(frame)) {
                cell->image = image;
                cell->addChild(image, kImageZ);
                addTouchObject(image, ID_PIECE);
            }
            if (eng::Sprite* image = eng::Sprite::createWithSpriteFrameName(frame)) {
                image->setOpacity(kShadowOpacity);
                shade->image = image;
                shade->addChild(image, kImageZ);
            }
            piece->addChild(cell, kCellZ, Block::kPieceTag);
            shadow->addChild(shade, 0, Block::kShadowTag);
            model.offsets.push_back(o);
            if (o.x == 0 && o.y == 0 && !piece->baseBlock) {
                piece->baseBlock = cell;
                shadow->baseBlock = shade;
            }
        }
        if (!piece->baseBlock) {
            // Cannot happen for a piece the rules built; never leave its pictures touchable.
            for (Block* b : piece->cellsTagged(Block::kPieceTag)) removeTouchObject(b->image);
            pieces_[j] = BlockNode::create();
            shadows_[j] = BlockNode::create();
            models_[j] = {};
            continue;
        }
        model.slot = j;
        // Model and shadow cell must be stored before showPiece and dropBlock, which read them by
        // slot and not from the local copy.
        models_[j] = model;
        shadowAt_[j] = model.cellPos;
        showPiece(j, true);
        addChild(piece, kPieceZ);
        addChild(shadow, kShadowZ);
        dropBlock(piece);
    }
}

// With place false both nodes stay where they stand; turnSlot uses this to renew shape and turn
// alone.
void GameScene::showPiece(int slot, bool place) {
    const rules::GamePiece& m = models_[slot];
    BlockNode* piece = pieces_[slot].get();
    BlockNode* shadow = shadows_[slot].get();
    for (BlockNode* node : {piece, shadow}) {
        std::vector<Block*> cells =
            node->cellsTagged(node == piece ? Block::kPieceTag : Block::kShadowTag);
        for (std::size_t i = 0; i < cells.size() && i < m.offsets.size(); ++i) {
            cells[i]->cellOffset = toVec(m.offsets[i]);
            cells[i]->setPosition(cells[i]->cellOffset * kCellSize);
            // The offsets already hold the turned shape, so this turns only the cell's own picture
            // and bars; a rotation of 3 gives 270 degrees. After a ring drag the piece node itself
            // must be back at 0, or the shape would show turned twice.
            cells[i]->setRotation(static_cast<float>(m.rotation * 90));
        }
        node->rotation = m.rotation;
        node->pieceId = slot;
    }
    piece->cellPos = toVec(m.cellPos);
    piece->answerPos = toVec(m.answerPos);
    piece->fake = m.fake;
    piece->straddling = m.straddling;
    shadow->cellPos = toVec(shadowAt_[slot]);
    if (!place) return;
    piece->setPosition(getPosition(piece->cellPos));
    shadow->setPosition(getPosition(shadow->cellPos));
}

// Leaves the cover counts alone: a piece that is down has to be lifted before its cell changes and
// dropped after, as movePieceTo does.
void GameScene::setPieceCell(int slot, rules::Cell at) {
    models_[slot].cellPos = at;
    pieces_[slot]->cellPos = toVec(at);
}

void GameScene::setShadowCell(int slot, rules::Cell at) {
    shadowAt_[slot] = at;
    shadows_[slot]->cellPos = toVec(at);
    shadows_[slot]->setPosition(getPosition(toVec(at)));
}

// Does not test the fit, so the caller answers for the cell. The shadow moves too, because
// dropSelected would otherwise put the piece back on the shadow's old cell.
void GameScene::movePieceTo(int slot, eng::Vec2 cell) {
    if (!pieceModel(slot)) return;
    removeBlock(pieces_[slot].get());
    setPieceCell(slot, truncCell(cell));
    setShadowCell(slot, truncCell(cell));
    pieces_[slot]->setPosition(getPosition(cell));
    dropBlock(pieces_[slot].get());
}

void GameScene::drawBoarder() {
    for (int j = 0; j < kSlots; ++j)
        if (pieceModel(j)) drawBoarderInBlock(pieces_[j].get());
}

// Puts a bar on each side of a cell that has no neighbour in the same piece: two cells side by
// side get three bars each and none where they meet. The bars start hidden and are kept in
// borderList for setVisibleBorder and resetBoard.
void GameScene::drawBoarderInBlock(BlockNode* piece) {
    int slot = slotOf(piece);
    if (slot == kNone) return;
    const std::vector<rules::Cell>& offsets = models_[slot].offsets;
    std::vector<Block*> cells = piece->cellsTagged(Block::kPieceTag);
    auto has = [&](int c, int r) {
        for (const rules::Cell& o : offsets)
            if (o.x == c && o.y == r) return true;
        return false;
    };
    struct Side {
        int dx, dy;
        eng::Vec2 at, scale;
    };
    static const Side kSides[4] = {{0, 1, {0, 19}, {40, 4}},
                                   {1, 0, {19, 0}, {4, 40}},
                                   {0, -1, {0, -19}, {40, 4}},
                                   {-1, 0, {-19, 0}, {4, 40}}};
    for (std::size_t i = 0; i < cells.size() && i < offsets.size(); ++i) {
        for (const Side& side : kSides) {
            if (has(offsets[i].x + side.dx, offsets[i].y + side.dy)) continue;
            eng::Sprite* bar = eng::Sprite::create(kWhite);
            if (!bar) return;
            bar->setPosition(side.at);
            bar->setScale(side.scale.x, side.scale.y);
            bar->setVisible(false);
            // As a child of the cell the bar turns with it. The sides are chosen from the model's
            // offsets, so the outline has to be drawn while the cells stand at rotation 0.
            cells[i]->addChild(bar, kBarZ);
            piece->borderList.pushBack(bar);
        }
    }
}

// Draws a line where a board cell meets one that is not, or the rim of the grid. Each call adds a
// new set of lines and resetBoard leaves them up, so call it once per board.
void GameScene::drawBoardLine() {
    auto offBoard = [&](int c, int r) { return !grid_.isBoardCell({c, r}); };
    auto differs = [&](int c1, int r1, int c2, int r2) {
        return offBoard(c1, r1) != offBoard(c2, r2);
    };
    auto bar = [&](float x, float y, bool horizontal) {
        eng::Sprite* line = eng::Sprite::create(kWhite);
        if (!line) return;
        line->setColor(kBoardLineColour);
        line->setPosition(x, y);
        if (horizontal)
            line->setScale(40, 3);
        else
            line->setScale(3, 40);
        addChild(line, kBoardLineZ);
    };
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            bool board = !offBoard(c, r);
            float x = 38.0f * c, y = 38.0f * r;
            // Looking only up and to the right meets each inner edge once. For cell (2, 3), x is
            // 76 and y is 114, so its upper edge lies at (107, 152) and its right edge at (126,
            // 133).
            if (r < kRows - 1 && differs(c, r, c, r + 1)) bar(x + 31, y + 38, true);
            if (c <= kColumns - 2 && differs(c, r, c + 1, r)) bar(x + 50, y + 19, false);
            if (c == kColumns - 1 && board)
                bar(468, y + 19, false);
            else if (c == 0 && board)
                bar(12, y + 19, false);
            if (r == kRows - 1 && board)
                bar(x + 31, kGridTop, true);
            else if (r == 0 && board)
                bar(x + 31, 0, true);
        }
    }
}

void GameScene::setBlockList() {
    hideRingAway();
    // A copy: scatterOnGrid works on it and on the grid, and the loop below writes the result back
    // to models and nodes.
    std::vector<rules::GamePiece> layout = models();
    std::vector<int> turns;
    if (modeTurns(mode_)) {
        // The stage's own start turns every time it opens or is refreshed, the same on every
        // C library (the browser's draws other numbers than glibc's after the same seed, and
        // the stage tools check glibc's); later draws are the clock's again.
        turns = rules::startTurns(stage_, static_cast<int>(layout.size()));
        std::srand(static_cast<unsigned>(std::time(nullptr)));
    }
    // A piece without a free place goes back to the cells it had, so the counts stay true.
    rules::scatterOnGrid(grid_, layout, modeTurns(mode_) ? &turns : nullptr);
    for (std::size_t j = 0; j < layout.size(); ++j) {
        models_[j] = layout[j];
        shadowAt_[j] = layout[j].cellPos;
        showPiece(static_cast<int>(j), true);
    }
    // The scatter does not go through showCover, so shading and snapshot are renewed here.
    setOverlapOpacity();
    if (inMatch_) refreshSnapshotMine();
}

void GameScene::resetBoard() {
    for (int j = 0; j < kSlots; ++j) {
        BlockNode* piece = pieces_[j].get();
        BlockNode* shade = shadows_[j].get();
        if (piece->isUsed()) {
            for (Block* b : piece->cellsTagged(Block::kPieceTag)) {
                removeTouchObject(b->image);
                b->removeFromParentAndCleanup(false);
            }
            for (Block* b : shade->cellsTagged(Block::kShadowTag))
                b->removeFromParentAndCleanup(false);
            for (eng::Node* bar : piece->borderList) bar->removeFromParent();
        }
        // The nodes are emptied and taken off the screen but stay in pieces_ and shadows_, which
        // setOverlapOpacity and others use without a null check.
        piece->resetFields();
        shade->resetFields();
        piece->removeFromParent();
        shade->removeFromParent();
        models_[j] = {};
        shadowAt_[j] = {};
    }
    for (eng::Node* image : hintImages_) image->removeFromParent();
    hintImages_.clear();
    // Slot numbers kept from the old round would point at empty slots; with kNone, moveBlockBy,
    // dropSelected and ringDrag return at once.
    selectedPiece_ = kNone;
    rotatingPiece_ = kNone;
    touchedSlot_ = kNone;
    // Clears the counts in one go, which is why no piece is lifted above.
    grid_.clearCover();
}

}  // namespace tc
