#pragma once
// A box with a single-line border and titles on its top and bottom edges.

#include <vector>

#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"

namespace term {

// A bordered box (┌─┐ │ └─┘). Titles are Lines placed on the border between the
// corners by their alignment: left-aligned ones from the left corner on, right-aligned
// ones so the last ends right before the right corner; titles of one side and alignment
// follow each other with one border cell between them, and left-aligned titles are
// drawn over right-aligned ones where they meet.
struct Block {
  std::vector<Line> top_titles;     // titles on the top border
  std::vector<Line> bottom_titles;  // titles on the bottom border
  Style border_style;               // patched over the border cells (titles go over it)
  Style style;                      // patched over the whole area first

  // The area inside the border: area less one cell on every side.
  Rect inner(Rect area) const { return area.shrink(1); }
};

// Draws block over area; an area reaching past the buffer is first cut to it, so the
// box closes at the buffer's edge.
void render_block(const Block& block, Rect area, Buffer& buf);

}  // namespace term
