// The match notice's Cancel button, for a player with no keyboard: shown under the line while
// the wait can be given up, captioned from the text tables, a tap on it cancels (and goes no
// further, to the screen under it), and it follows the notice from screen to screen.
#include <memory>
#include <string>

#include "MatchNotice.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListenerTouchOneByOne.h"
#include "engine/scene/Label.h"
#include "game/ui/Captions.h"
#include "tests/main_menu/MenuFixture.h"

namespace {

class MatchNoticeCancel : public main_menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        notice = std::make_unique<app::MatchNotice>([this](int* serial) {
            *serial = serial_;
            return text_;
        });
        notice->offerCancel([this] { return offered; }, [this] { ++cancels; });
    }
    void TearDown() override {
        notice.reset();
        MenuTest::TearDown();
    }
    void say(std::string text) {
        text_ = std::move(text);
        ++serial_;
    }
    // Counts the touches that reach past every screen and the notice.
    int* countTouchesBelow() {
        auto count = std::make_shared<int>(0);
        auto* listener = eng::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [count](eng::Touch*, eng::Event*) {
            ++*count;
            return false;
        };
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
            listener, 1);
        below_ = count;
        return count.get();
    }

    std::unique_ptr<app::MatchNotice> notice;
    bool offered = true;
    int cancels = 0;

private:
    std::string text_;
    int serial_ = 0;
    std::shared_ptr<int> below_;
};

TEST_F(MatchNoticeCancel, ATapOnTheButtonCancelsAndGoesNoFurther) {
    ASSERT_TRUE(bootBareScreen());
    int* below = countTouchesBelow();
    say("waiting for an opponent (C: cancel)");
    notice->refresh();
    const eng::Node* button = notice->cancelButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getParent(), harness().runningScene());
    // Its words are the table's, as on the versus screen's Cancel.
    const eng::Node* caption = harness().findNode(
        [](const eng::Node* n) {
            return n->getName() == std::string(tc::captions::kLabelPrefix) + "BTN_CANCEL";
        },
        button);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(dynamic_cast<const eng::Label*>(caption)->getString(),
              tc::StringUtil::Instance()->getText("BTN_CANCEL").value_or("?"));

    harness().tap(button->getPosition());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(*below, 0);
    // Beside it the screen has the tap, and nothing is cancelled.
    harness().tap(button->getPosition() + eng::Vec2(0, -80));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(*below, 1);
}

TEST_F(MatchNoticeCancel, TheButtonIsThereOnlyWhileTheWaitCanBeGivenUp) {
    ASSERT_TRUE(bootMenu());
    notice->refresh();
    EXPECT_EQ(notice->cancelButton(), nullptr);  // nothing to say yet
    say("room code ABCDEFGH (C: cancel)");
    notice->refresh();
    ASSERT_NE(notice->cancelButton(), nullptr);
    eng::Vec2 at = notice->cancelButton()->getPosition();

    // Onto the next screen with the line.
    ASSERT_TRUE(bootMenu());
    notice->refresh();
    ASSERT_NE(notice->cancelButton(), nullptr);
    EXPECT_EQ(notice->cancelButton()->getParent(), harness().runningScene());
    harness().tap(at);
    EXPECT_EQ(cancels, 1);

    offered = false;
    say("cancelled");
    notice->refresh();
    EXPECT_EQ(notice->cancelButton(), nullptr);
    harness().tap(at);
    EXPECT_EQ(cancels, 1);
}

}  // namespace
