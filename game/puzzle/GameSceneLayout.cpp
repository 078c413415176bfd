// The puzzle screen's layout: cells to design units and back, the board and the pieces built
// from the stage files, their outlines and the board's edge lines, the scatter, and the
// clearing of everything a round put down.
#include "game/puzzle/GameScene.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "game/puzzle/GameSceneParts.h"
#include "game/puzzle/format/StageFormat.h"
#include "game/puzzle/rules/GameRules.h"
#include "game/puzzle/rules/PlatformRand.h"
#include "game/puzzle/rules/StageLoader.h"

namespace tc {

using namespace scene_parts;

namespace {

const eng::Color3B kBoardLineColour{134, 180, 201};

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

int GameScene::pictureNumber(int pieceId) const {
    int n = (pieceId + stage_ + mode_) % 11;
    return n < 0 ? n + 11 : n;
}

void GameScene::readLevelData() {
    rules::LoadedStage loaded = rules::loadStage(mode_, stage_, readAsset);
    // A stage that cannot be played as its files stand shows nothing: no board, no pieces.
    if (!loaded.loaded()) return;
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
            Board& cell = cellAt(c, r);
            cell.offBoard = board.offBoard[stage::cellIndex(c, r)];
            if (cell.offBoard) continue;
            cell.cellIndex = {static_cast<float>(c), static_cast<float>(r)};
            if (cell.gridSprite) continue;
            if (eng::Sprite* grid = eng::Sprite::createWithSpriteFrameName("grid.png")) {
                grid->setPosition(getPosition(cell.cellIndex));
                addChild(grid, kGridZ);
                cell.gridSprite = grid;
            }
        }
    }
}

void GameScene::createBlock(const std::vector<rules::GamePiece>& built) {
    for (const rules::GamePiece& gp : built) {
        int j = gp.slot;
        if (j < 0 || j >= kSlots) continue;
        BlockNode* piece = BlockNode::create();
        BlockNode* shadow = BlockNode::create();
        if (!piece || !shadow) continue;
        pieces_[j] = piece;
        shadows_[j] = shadow;
        char frame[32];
        std::snprintf(frame, sizeof frame, "block%02d.png", pictureNumber(j));
        for (const rules::Cell& o : gp.offsets) {
            eng::Vec2 offset = toVec(o);
            Block* cell = Block::create();
            Block* shade = Block::create();
            if (!cell || !shade) continue;
            cell->pieceId = shade->pieceId = j;
            cell->cellOffset = shade->cellOffset = offset;
            cell->setPosition(offset * kCellSize);
            shade->setPosition(offset * kCellSize);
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
            continue;
        }
        piece->pieceId = shadow->pieceId = j;
        piece->fake = gp.fake;
        piece->cellPos = shadow->cellPos = toVec(gp.cellPos);
        piece->answerPos = toVec(gp.answerPos);
        piece->setPosition(getPosition(piece->cellPos));
        shadow->setPosition(piece->getPosition());
        addChild(piece, kPieceZ);
        addChild(shadow, kShadowZ);
        dropBlock(piece);
    }
}

rules::GamePiece GameScene::model(const BlockNode* node) const {
    rules::GamePiece p;
    int tag = node->cellsTagged(Block::kPieceTag).empty() ? Block::kShadowTag : Block::kPieceTag;
    for (Block* b : node->cellsTagged(tag)) p.offsets.push_back(truncCell(b->cellOffset));
    p.cellPos = truncCell(node->cellPos);
    p.answerPos = truncCell(node->answerPos);
    p.fake = node->fake;
    p.slot = node->pieceId;
    p.rotation = node->rotation;
    p.straddling = node->straddling;
    return p;
}

std::vector<rules::GamePiece> GameScene::models() const {
    std::vector<rules::GamePiece> out;
    for (int j = 0; j < usedSlots(); ++j) out.push_back(model(pieces_[j].get()));
    return out;
}

void GameScene::applyModel(int slot, const rules::GamePiece& m) {
    for (BlockNode* node : {pieces_[slot].get(), shadows_[slot].get()}) {
        std::vector<Block*> cells =
            node->cellsTagged(node == pieces_[slot].get() ? Block::kPieceTag : Block::kShadowTag);
        for (std::size_t i = 0; i < cells.size() && i < m.offsets.size(); ++i) {
            cells[i]->cellOffset = toVec(m.offsets[i]);
            cells[i]->setPosition(cells[i]->cellOffset * kCellSize);
            cells[i]->setRotation(static_cast<float>(m.rotation * 90));
        }
        node->rotation = m.rotation;
        node->cellPos = toVec(m.cellPos);
        node->setPosition(getPosition(node->cellPos));
    }
    pieces_[slot]->straddling = m.straddling;
}

void GameScene::syncCover() {
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) cellAt(c, r).coverCount = grid_.coverAt({c, r});
}

void GameScene::drawBoarder() {
    for (int j = 0; j < kSlots; ++j)
        if (pieces_[j]->isUsed()) drawBoarderInBlock(pieces_[j].get());
}

void GameScene::drawBoarderInBlock(BlockNode* piece) {
    if (!piece) return;
    std::vector<Block*> cells = piece->cellsTagged(Block::kPieceTag);
    auto has = [&](int c, int r) {
        for (Block* b : cells)
            if (static_cast<int>(b->cellOffset.x) == c && static_cast<int>(b->cellOffset.y) == r)
                return true;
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
    for (Block* b : cells) {
        int c = static_cast<int>(b->cellOffset.x), r = static_cast<int>(b->cellOffset.y);
        for (const Side& side : kSides) {
            if (has(c + side.dx, r + side.dy)) continue;
            eng::Sprite* bar = eng::Sprite::create(kWhite);
            if (!bar) return;
            bar->setPosition(side.at);
            bar->setScale(side.scale.x, side.scale.y);
            bar->setVisible(false);
            b->addChild(bar, kBarZ);
            piece->borderList.pushBack(bar);
        }
    }
}

void GameScene::drawBoardLine() {
    auto differs = [&](int c1, int r1, int c2, int r2) {
        return cellAt(c1, r1).offBoard != cellAt(c2, r2).offBoard;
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
            bool board = !cellAt(c, r).offBoard;
            float x = 38.0f * c, y = 38.0f * r;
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
    std::vector<rules::GamePiece> layout = models();
    std::vector<int> turns;
    if (modeTurns(mode_)) {
        // The stage's own start turns every time it opens or is refreshed; later draws are
        // the clock's again.
        rules::CLibraryRand rand;
        turns = rules::startTurns(stage_, static_cast<int>(layout.size()), rand);
        rand.seedWith(static_cast<unsigned>(std::time(nullptr)));
    }
    // A piece without a free place goes back to the cells it had, so the counts stay true.
    rules::scatterOnGrid(grid_, layout, modeTurns(mode_) ? &turns : nullptr);
    for (std::size_t j = 0; j < layout.size(); ++j) applyModel(static_cast<int>(j), layout[j]);
    syncCover();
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
        piece->resetFields();
        shade->resetFields();
        piece->removeFromParent();
        shade->removeFromParent();
    }
    for (eng::Node* image : hintImages_) image->removeFromParent();
    hintImages_.clear();
    selectedPiece_ = kNone;
    rotatingPiece_ = kNone;
    touchedSlot_ = kNone;
    grid_.clearCover();
    for (Board& cell : cells_) {
        cell.coverCount = 0;
        cell.claimed = false;
        cell.claimValue = kNone;
    }
}

}  // namespace tc
