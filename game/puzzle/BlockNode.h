// The puzzle screen's display objects: a grid cell record, a piece cell and a piece (or its
// shadow). The board's truth is the screen's model (the rules' GamePiece per slot and their
// PuzzleGrid, game/rules/); these objects draw it, and their fields show it: the
// screen writes them from the model after every change and never reads them back.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefList.h"
#include "engine/scene/Node.h"
// Complete here: every file that destroys a Board destroys its RefPtr<Sprite>.
#include "engine/scene/Sprite.h"

namespace tc {

// One of the 204 grid cells as GameScene::cell reports it, read from the grid's model.
struct Board {
    eng::RefPtr<eng::Sprite> gridSprite;  // "grid.png" on a board cell, else none
    bool offBoard = false;
    int coverCount = 0;    // piece cells lying on this cell now
    eng::Vec2 cellIndex;   // the cell's own (column, row); set on board cells only
    bool claimed = false;  // match level generation only
    int claimValue = 99;
};

// One cell of a piece (tag 50) or of a shadow (tag 52), placed at cellOffset x 38 inside it.
class Block : public eng::Node {
public:
    static constexpr int kPieceTag = 50;
    static constexpr int kShadowTag = 52;

    static Block* create();
    ~Block() override;

    int pieceId = 99;
    eng::Vec2 cellOffset;          // from the pivot cell, in cells (absolute while loading)
    eng::Sprite* image = nullptr;  // the cell's picture, a child at z-order 12

protected:
    Block() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

// A piece or its shadow: a node at the centre of its pivot cell holding its cells.
class BlockNode : public eng::Node {
public:
    static constexpr int kNone = 99;

    static BlockNode* create();
    ~BlockNode() override;

    // The cells with the given tag, in child order (the order they were added in).
    std::vector<Block*> cellsTagged(int tag) const;
    bool isUsed() const { return baseBlock != nullptr; }
    // Back to the values it was built with; the cells themselves are not touched.
    void resetFields();

    Block* baseBlock = nullptr;  // the pivot cell; a slot without one is empty
    eng::RefList<eng::Node> borderList;
    bool hinted = false;
    bool straddling = false;
    bool fake = false;
    int rotation = 0;  // quarter turns clockwise from the level file's orientation
    eng::Vec2 cellPos;
    eng::Vec2 answerPos;
    int pieceId = kNone;

protected:
    BlockNode() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);
};

}  // namespace tc
