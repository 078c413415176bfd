#include "game/puzzle/BlockNode.h"

namespace tc {

Block* Block::create() {
    return eng::createAutoreleased<Block>();
}

Block::~Block() = default;

BlockNode* BlockNode::create() {
    return eng::createAutoreleased<BlockNode>();
}

BlockNode::~BlockNode() = default;

std::vector<Block*> BlockNode::cellsTagged(int tag) const {
    std::vector<Block*> out;
    // Cells are added with one z-order each, so drawing order is the order of arrival.
    for (eng::Node* child : getChildren())
        if (child->getTag() == tag) out.push_back(static_cast<Block*>(child));
    return out;
}

void BlockNode::resetFields() {
    baseBlock = nullptr;
    borderList.clear();
    hinted = straddling = fake = false;
    rotation = 0;
    cellPos = answerPos = eng::Vec2();
    pieceId = kNone;
}

}  // namespace tc
