// What the desktop host shows itself where a phone has a games service: the records card
// (the player's own awards and records, kept on this computer) that the awards and ranking
// buttons open, and a short notice (what Share copied). Both lie over the running screen and
// belong to nobody in the game.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace host {

// The player's records as the progress holds them.
struct Records {
    std::array<int, 6> clearLevel{};  // by mode number
    int wins = 0;
    int losses = 0;
    static Records ofPlayer();
};

// One of the game's awards (the achievements it unlocks; the others only count progress).
struct Award {
    int code;  // the achievement code the game reports it with
    std::string name;
    bool earned;
};
// The eight awards in the order of their codes, earned or not by these records.
std::vector<Award> awardsOf(const Records& records);

// The card's lines, top to bottom, for the card and for whoever checks it.
std::vector<std::string> recordsCardLines(const Records& records);

// Opens the card over the running scene (once; a tap or the back key closes it). False when
// there is no scene to show it on.
bool showRecordsCard();
bool isRecordsCardShown();
// A one-line notice near the bottom of the running scene for two seconds; false without a
// scene.
bool showNotice(const std::string& text);
// The notice shown now, empty when none.
std::string shownNotice();

}  // namespace host
