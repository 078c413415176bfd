// The built-in player in a match (--autoplay with --match-listen or --match-connect): waits
// on the menu for the match, says yes to the invitation, waits out the versus screen, plays
// each round's pieces as on any puzzle screen, and at the result prints "match won" or
// "match lost" and ends the run.
#pragma once

#include "PuzzleDriver.h"
#include "ScreenDriver.h"

namespace autoplay {

class MatchDriver : public ScreenDriver {
public:
    const char* name() const override { return "match"; }
    // Every screen but the terms agreement (its own driver answers it): a match run is
    // about the match, whatever screen it waits on.
    bool recognises(const eng::Scene* scene) const override;
    void onScreenShown(Context& ctx) override;
    void plan(Context& ctx) override;

    // Game seconds after which a run that has seen no result gives up.
    static constexpr double kGiveUpAfter = 240;

private:
    PuzzleDriver rounds_;
    bool reported_ = false;
    int answers_ = 0;
};

}  // namespace autoplay
