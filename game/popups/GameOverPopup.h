// The result popup over the puzzle screen: a first clear of a stage, or the end of a match.
// It plays its banner over a dimmed screen, records the result, and offers menu and next
// (with share) after a stage, menu and retry after a match.
#pragma once

#include "game/bridge/PopupTags.h"
#include "game/ui/CsLayer.h"

namespace eng {
class Sprite;
class SpriteBatch;
}  // namespace eng

namespace tc {

class GameOverPopup : public CsLayer {
public:
    static constexpr int kTag = popup_tag::kResult;
    static constexpr int kMenuId = 2;
    static constexpr int kNextId = 3;
    static constexpr int kRetryId = 4;
    static constexpr int kShareId = 5;
    // Every eighth puzzle screen the next button first shows a full-screen advertisement.
    static constexpr int kPlaysPerAdvertisement = 8;
    static constexpr float kAdvertisementWait = 0.4f;

    // The result of the game state's match flag as it stands now.
    static GameOverPopup* create();
    // The result of a stage (false) or a match (true), as the screen knew it when built.
    static GameOverPopup* create(bool inMatch);

    ~GameOverPopup() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onKeyReleased(eng::KeyCode key, eng::Event* event) override;
    void callback_btn(int id) override;

    void drawSingleClear(eng::SpriteBatch* batch);
    void drawWin(eng::SpriteBatch* batch);
    void drawLose(eng::SpriteBatch* batch);
    void gotoMenu(float dt);
    void gotoNext(float dt);

    bool isInMatch() const { return inMatch_; }
    // True once menu or next has been taken: the popup is on its way out.
    bool isLeaving() const { return leaving_; }
    eng::Sprite* getRetryButton() const { return retryButton; }
    eng::Sprite* getGiftPicture() const { return giftPicture; }
    eng::Sprite* getGiftBlinkPicture() const { return giftBlinkPicture; }

protected:
    explicit GameOverPopup(bool inMatch) : inMatch_(inMatch) {}
    template <class T, class... Args>
    friend T* eng::createAutoreleased(Args&&... args);

private:
    void addDimLayer(float wait);
    void addBanner(eng::SpriteBatch* batch, float wait);
    void addLetters(eng::SpriteBatch* batch, const char* const* frames, const float* xs, int count,
                    float hold);
    eng::Sprite* addButton(eng::SpriteBatch* batch, const char* frame, float x, float y, int id);
    void addMatchButtons(eng::SpriteBatch* batch);

    eng::Sprite* retryButton = nullptr;
    eng::Sprite* giftPicture = nullptr;
    eng::Sprite* giftBlinkPicture = nullptr;
    bool inMatch_ = false;
    bool leaving_ = false;
    bool entered_ = false;
};

}  // namespace tc
