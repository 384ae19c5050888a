#pragma once
// A block of text lines without wrapping.

#include <utility>
#include <vector>

#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"

namespace term {

// Lines drawn from the top of an area, one per row.
struct Paragraph {
  std::vector<Line> lines;
  Style style;  // patched over the whole area first

  // An empty paragraph.
  Paragraph() = default;
  // lines in order, over an area patched with paragraph_style.
  explicit Paragraph(std::vector<Line> paragraph_lines, Style paragraph_style = Style())
      : lines(std::move(paragraph_lines)), style(paragraph_style) {}
};

// Draws paragraph into area: each line cut at the right edge, lines past the bottom dropped.
void render_paragraph(const Paragraph& paragraph, Rect area, Buffer& buf);

}  // namespace term
