#pragma once
// The help overlay: a box in the middle of the screen naming every key and explaining the
// status texts and the table's columns; it scrolls once it is taller than the screen.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// The lines inside the help box, top to bottom.
std::vector<term::Line> help_lines();

// Which help lines the box can show on a screen of a given height.
struct HelpWindow {
  std::size_t page = 0;   // help lines inside the box at once
  std::size_t limit = 0;  // the largest first line: the last line then sits at the box's bottom (0: all fit)
};

// The help box's window on a screen of screen_rows lines.
HelpWindow help_window(std::size_t screen_rows);

// The help box's place on a screen of the given area: its full size, centred, cut to the
// screen when the screen is smaller.
term::Rect help_area(term::Rect screen);

// Draws the help box over whatever the screen holds (its area blanked first) from help line
// scroll on, a scroll past help_window's limit counting as the limit; " ↑ more " after the
// top title and " ↓ more " on the left of the bottom border say that lines are cut off there.
void render_help(term::Rect screen, std::size_t scroll, term::Buffer& buf);

}  // namespace tickerloom::ui
