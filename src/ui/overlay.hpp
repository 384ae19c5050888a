#pragma once
// Boxes drawn over the screen (the help, the alert log): centred, blanked, lines of text
// inside with a blank column on each side.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "term/block.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// text followed by blanks up to width cells (as it is when it is wider).
std::string pad_to(std::string_view text, std::size_t width);
// Blanks up to width cells followed by text (as it is when it is wider).
std::string right_to(std::string_view text, std::size_t width);
// The start of text that fits width cells (a wide character that would cross it is left out).
std::string cut_to(std::string_view text, std::size_t width);

// The place of a box holding lines on a screen of the given area: its full size (the widest
// line plus a blank column and the border on each side), centred, cut to the screen when the
// screen is smaller.
term::Rect overlay_area(term::Rect screen, const std::vector<term::Line>& lines);

// Blanks area, draws box over it and lines inside it from the top; lines that do not fit
// are left out.
void render_overlay(const term::Block& box, const std::vector<term::Line>& lines, term::Rect area,
                    term::Buffer& buf);

}  // namespace tickerloom::ui
