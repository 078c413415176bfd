// The puzzle screen: the board, the pieces and everything a stage or a match round is played with.
// Its code lies in one file per concern: GameScene.cpp (set-up, frame step, touches, keys and
// buttons), GameSceneLayout.cpp (the board, the pieces, their outlines, the scatter),
// GameSceneDrag.cpp (dragging and dropping), GameSceneRing.cpp (turning), GameSceneHints.cpp,
// GameSceneClear.cpp (the clear test and the result) and GameSceneMatch.cpp (what only a match
// does: rounds and the hooks the match strip fills in).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefList.h"
#include "game/bridge/PopupTags.h"
#include "game/match/MatchStrip.h"
#include "game/puzzle/BlockNode.h"
#include "game/puzzle/KeyboardPlay.h"
#include "game/puzzle/PuzzleView.h"
#include "game/rules/GameRules.h"
#include "game/rules/PuzzleGrid.h"
#include "game/ui/CsLayer.h"

namespace eng {
class Scene;
class Sprite;
class SpriteBatch;
}  // namespace eng

namespace tc {

class SpriteBatchNumber;

class GameScene : public CsLayer, public PuzzleView {
public:
    // --- grid geometry -------------------------------------------------------------------
    static constexpr int kColumns = 12;
    static constexpr int kRows = 17;
    static constexpr int kCellCount = kColumns * kRows;
    static constexpr int kSlots = 11;
    static constexpr int kNone = 99;
    static constexpr float kCellSize = 38;
    static constexpr float kGridTop = 646;

    // Touch ids of the screen's touch objects.
    enum TouchId {
        ID_BACKGROUND = 1,
        ID_BACK = 2,
        ID_NEXT = 3,
        ID_REFRESH = 4,
        ID_HINT = 5,
        ID_RING = 6,
        ID_PIECE = 7,
    };
    // Tags of popups the screen looks for among its children.
    static constexpr int kTagQuitDialog = popup_tag::kLeaveStageDialog;
    static constexpr int kTagVersus = popup_tag::kVersus;
    static constexpr int kTagResult = popup_tag::kResult;
    static constexpr int kTagPagePrompt = popup_tag::kPagePrompt;
    static constexpr int kTagItemGuide = popup_tag::kItemGuide;
    static constexpr int kTagModeTip = popup_tag::kModeTip;

    static eng::Scene* scene();
    // The puzzle screen of the running scene, or null when another screen (or none) runs.
    static GameScene* running();

    ~GameScene() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;
    void onKeyPressed(eng::KeyCode key, eng::Event* event) override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    void callback_btn(int id) override;

    // --- cell mapping --------------------------------------------------------------------
    static eng::Vec2 getIndex(const eng::Vec2& point);
    static eng::Vec2 getPosition(const eng::Vec2& cell);

    // --- what the screen shows, for the built-in player and the tests --------------------
    int mode() const override { return mode_; }
    int stage() const override { return stage_; }
    bool isMatch() const override { return inMatch_; }
    bool hasStage() const override { return stageValid_; }
    int clearedRounds() const { return clearedRounds_; }
    int selectedPiece() const override { return selectedPiece_; }
    int rotatingPiece() const { return rotatingPiece_; }
    float rotateAngle() const { return rotateAngle_; }
    bool isAboveTop() const { return aboveTop_; }
    bool isIndicatorShown() const { return indicatorShown_; }
    bool isNextBlinking() const { return nextBlinking_; }
    float hintClock() const { return hintClock_; }
    // The cell as its record shows it, read from the grid's model.
    Board cell(int column, int row) const;
    const rules::GamePiece* pieceModel(int slot) const override;
    eng::Vec2 piecePosition(int slot) const override;
    int coverAt(int column, int row) const override { return grid_.coverAt({column, row}); }
    bool isBoardCell(int column, int row) const override {
        return grid_.isBoardCell({column, row});
    }
    eng::Node* popup(int tag) const override { return getChildByTag(tag); }
    BlockNode* piece(int slot) const {
        return slot >= 0 && slot < kSlots ? pieces_[slot].get() : nullptr;
    }
    BlockNode* shadow(int slot) const {
        return slot >= 0 && slot < kSlots ? shadows_[slot].get() : nullptr;
    }
    int usedSlots() const override;
    eng::Sprite* rotateRing() const override { return rotateRing_; }
    eng::Sprite* topIndicator() const { return topIndicator_; }
    eng::Sprite* backButton() const { return backButton_; }
    eng::Sprite* nextButton() const override { return nextButton_; }
    eng::Sprite* refreshButton() const override { return refreshButton_; }
    eng::Sprite* hintButton() const { return hintButton_; }
    eng::Sprite* hintBadge() const { return hintBadge_; }
    eng::Sprite* rechargeMinute() const { return rechargeMinute_; }
    eng::Sprite* rechargeColon() const { return rechargeColon_; }
    SpriteBatchNumber* rechargeSeconds() const { return rechargeSeconds_; }
    const eng::RefList<eng::Node>& hintImages() const { return hintImages_; }
    // The touch objects in the order they were entered (the order touches test them in).
    const std::vector<std::pair<eng::Node*, int>>& touchObjects() const { return touchList_; }
    // The board is covered exactly once and no piece hangs half off it.
    bool isBoardComplete() const override;

    // --- the rules of play ---------------------------------------------------------------
    void readLevelData();
    void readBoardData(int boardNumber);
    // The pieces (and their shadows) as the rules built them, each put down where it stands.
    void createBlock(const std::vector<rules::GamePiece>& built);
    void moveBlock(eng::Touch* touch);
    bool checkDropAble(BlockNode* piece);
    void dropBlock(BlockNode* piece);
    void removeBlock(BlockNode* piece);
    void setOverlapOpacity();
    void setVisibleBorder(int slot, bool visible);
    void drawBoarder();
    void drawBoarderInBlock(BlockNode* piece);
    void drawBoardLine();
    void setBlockList();
    // Turns the piece of the node's slot and its shadow together: they always share a turn.
    void rotateBlock(BlockNode* node, bool clockwise, int quarterTurns);
    void checkClearStage(float dt);
    void resetBoard();
    // Picks the piece in `slot` up, lays it with its shadow on `cell` as it stands (no drop
    // test, as a turn can leave a piece) and puts it down there.
    void movePieceTo(int slot, eng::Vec2 cell);
    bool itemHint();
    void refreshHintItemCount();
    void playCheckSound(float dt);
    // Press feedback; nothing while the pressed id is 0, 1, 6 or 7.
    void setTouchObjectOpacity(eng::Node* node, int opacity);

    // --- match (GameSceneMatch.cpp) ------------------------------------------------------
    void createMultiUI(eng::SpriteBatch* batch);
    // The next round's level on the match board, built, outlined and scattered.
    void createLevel();
    // The match strip's hooks: the own progress view after every drop and pick-up, the
    // cursor moving to the next round, the half-second exchange. Filled in with the strip.
    void refreshSnapshotMine();
    void setMyStep(int step);
    void refreshSnapshot(float dt);
    // Takes over the opponent's reported rounds; shows a received snapshot.
    void setEnemyStep();
    void refreshSnapshotEnemy(const unsigned char* bytes);
    const MatchStrip& matchStrip() const { return strip_; }
    const KeyboardPlay& keyboard() const { return keyboard_; }

protected:
    GameScene() = default;
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    friend class KeyboardPlay;  // plays through the same private steps a touch takes
    // The drag's step: the piece moved by `delta` design units, its shadow snapped.
    void moveBlockBy(eng::Vec2 delta);
    void createSingleUI(eng::SpriteBatch* batch);
    eng::Sprite* addBatchFrame(const char* frame, eng::Vec2 at, int z);
    void addTouchObject(eng::Node* node, int id);
    void removeTouchObject(eng::Node* node);
    void applyBoard(const stage::BoardMask& board);
    // The used slots' models, in slot order, as the rules' functions take them.
    std::vector<rules::GamePiece> models() const;
    // The slot whose piece (or, with `shadows`, whose piece or shadow) is `node`, or kNone.
    int slotOf(const BlockNode* node, bool shadows = false) const;
    // Draws the slot's piece and shadow as the model stands: the cells' offsets and turn and
    // the fields the nodes show. `place` also sets both nodes on their cells, which a piece
    // under the finger is not.
    void showPiece(int slot, bool place);
    // The piece's pivot cell moves (the drag, the drop); the shadow's cell and picture follow
    // only through setShadowCell.
    void setPieceCell(int slot, rules::Cell at);
    void setShadowCell(int slot, rules::Cell at);
    void turnSlot(int slot, bool clockwise, int quarterTurns);
    // After the slot's piece went down or up: its straddling, the shading of doubly covered
    // cells and, in a match, the own mini board.
    void showCover(int slot);
    void placeRing(eng::Vec2 at, bool shown);
    void hideRingAway();
    void ringDrag(eng::Touch* touch);
    void finishRingDrag();
    void dropSelected();
    void pressHint();
    void updateRecharge();
    void updateIndicator();
    void singleClear();
    void matchClear();
    void openResultPopup();
    void startNextBlink();
    void stopNextBlink();
    int pictureNumber(int pieceId) const;

    bool touching_ = false;
    eng::Node* touchedObject_ = nullptr;
    int touchedId_ = 0;
    int selectedPiece_ = kNone;
    eng::SpriteBatch* batch_ = nullptr;
    // The board's truth: which cells form the board and their cover counts (grid_), each
    // slot's piece as the rules see it (an empty slot has no offsets) and the cell its shadow
    // marks. The nodes draw it; their fields show it and are never read back.
    rules::PuzzleGrid grid_;
    std::array<rules::GamePiece, kSlots> models_{};
    std::array<rules::Cell, kSlots> shadowAt_{};
    std::array<eng::RefPtr<eng::Sprite>, kCellCount> gridSprites_{};
    MatchStrip strip_;
    std::array<eng::RefPtr<BlockNode>, kSlots> pieces_;
    std::array<eng::RefPtr<BlockNode>, kSlots> shadows_;
    eng::Sprite* rotateRing_ = nullptr;
    int rotatingPiece_ = kNone;
    float rotateAngle_ = 0;
    eng::RefList<eng::Node> hintImages_;
    float hintClock_ = 0;
    eng::Sprite* hintButton_ = nullptr;
    eng::Sprite* hintBadge_ = nullptr;
    eng::Sprite* rechargeColon_ = nullptr;
    eng::Sprite* rechargeMinute_ = nullptr;
    SpriteBatchNumber* rechargeSeconds_ = nullptr;
    eng::Sprite* topIndicator_ = nullptr;
    bool aboveTop_ = false;
    bool indicatorShown_ = false;
    bool nextBlinking_ = false;
    eng::Sprite* backButton_ = nullptr;
    eng::Sprite* nextButton_ = nullptr;
    eng::Sprite* refreshButton_ = nullptr;
    int clearedRounds_ = 0;

    // Fixed when the screen is built: an invitation accepted meanwhile must not turn a
    // single-player screen into a match screen.
    bool inMatch_ = false;
    int mode_ = 0;
    int stage_ = 1;
    int clearLevel_ = 0;
    bool stageValid_ = true;
    // In the order entered, so equal z-orders never depend on where nodes sit in memory.
    std::vector<std::pair<eng::Node*, int>> touchList_;
    int touchedSlot_ = kNone;
    KeyboardPlay keyboard_{*this};
};

}  // namespace tc
