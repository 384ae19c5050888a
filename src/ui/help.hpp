#pragma once
// The help overlay: a box in the middle of the screen naming every key and explaining the
// status texts and the table's columns.

#include <cstdint>
#include <vector>

#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// The lines inside the help box, top to bottom.
std::vector<term::Line> help_lines();

// The help box's place on a screen of the given area: its full size, centred, cut to the
// screen when the screen is smaller.
term::Rect help_area(term::Rect screen);

// Draws the help box over whatever the screen holds: its area is blanked first.
void render_help(term::Rect screen, term::Buffer& buf);

}  // namespace tickerloom::ui
