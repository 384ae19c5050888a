#pragma once
// The key legend line at the bottom of a table pane.

#include <cstddef>
#include <string>

#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// "F/C": F is scroll + 1 (saturating, never wrapping), at most the row count C; "0/0" for C = 0.
std::string position_text(std::size_t scroll, std::size_t count);

// The legend: the keys in yellow with their descriptions, then the position text in dark gray.
term::Line footer_line(std::size_t scroll, std::size_t count);

// Draws the legend on the first line of area, cut at its right end. scroll is App::scroll as
// stored (not clamped), count the number of rows of the pane's view.
void render_footer(std::size_t scroll, std::size_t count, term::Rect area, term::Buffer& buf);

}  // namespace tickerloom::ui
