// What the desktop host shows itself where a phone has a games service: the records card
// (the player's own awards and records, kept on this computer) that the awards and ranking
// buttons open, and a short notice (what Share copied). Both lie over the running screen and
// belong to nobody in the game.
#pragma once

#include <array>
#include <string>
#include <utility>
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

// One line of the card: the text-table key its words come from, and the words as shown.
struct CardLine {
    const char* key;
    std::string text;
};
// The card's lines, top to bottom, in the player's language.
std::vector<CardLine> recordsCardLines(const Records& records);

// The words the card and the notice show come from the text tables; their labels are named
// kTextLabelPrefix + the key.
inline constexpr const char* kTextLabelPrefix = "text:";
// The player's language's text under `key`, or the key itself when the table lacks it (the
// localization tests fail on that).
std::string tableText(const char* key);
// `pattern` with each "{name}" replaced by its value. A table's text is never used as a
// printf format: a stray '%' in a translation must not read past the arguments.
std::string fillIn(std::string pattern,
                   const std::vector<std::pair<std::string, std::string>>& values);
// What the notice says after Share: the line copied, or that there is no clipboard.
std::string shareNotice(bool copied, const std::string& line);

// Opens the card over the running scene (once; a tap or the back key closes it). False when
// there is no scene to show it on.
bool showRecordsCard();
bool isRecordsCardShown();
// A short notice near the bottom of the running scene for two seconds, set small enough to
// fit its band; `key` names its label (the table key its words come from). False without a
// scene.
bool showNotice(const std::string& text, const char* key = nullptr);
// The notice shown now, empty when none.
std::string shownNotice();

}  // namespace host
