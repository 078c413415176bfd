// Polyomino shapes for the stage tools: cells, normal form, quarter turns and mirror images,
// and the orientations a mode lets the player use. Used by the solver, generator and checker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules/Cell.h"

namespace tc::stagetools {

// The game's own cell, so shapes pass straight to the puzzle rules.
using rules::Cell;

// Sorted cells moved so that the smallest x and the smallest y are 0.
using Shape = std::vector<Cell>;

// Which orientations of a piece count: the file's own (classic, double, shape, trick), the four
// quarter turns (spin, fusion), or quarter turns and mirror images (the pentomino puzzles).
enum class Turns { none, quarter, quarterAndMirror };

Shape normalized(Shape cells);
// (x, y) -> (y, -x): a quarter turn clockwise with y pointing up, as the game turns pieces.
Shape turnedClockwise(const Shape& cells);
Shape mirrored(const Shape& cells);
// Distinct orientations in normal form; the first is the shape itself.
std::vector<Shape> orientations(const Shape& shape, Turns turns);
// The normal form that stands for every orientation of the shape under the rule.
Shape canonical(const Shape& shape, Turns turns);
bool isConnected(const std::vector<Cell>& cells);
// Rows of '#' and '.', top row first, for messages.
std::string picture(const Shape& shape);

}  // namespace tc::stagetools
