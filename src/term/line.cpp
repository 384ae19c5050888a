/*
 * Measures a line and draws its spans in order, each starting at the x returned for the one
 * before.
 */
#include "term/line.hpp"

#include "term/text.hpp"

namespace term {

std::size_t Line::width() const {
  std::size_t total = 0;
  for (const Span& span : spans) total += display_width(span.content);
  return total;
}

void render_line(const Line& line, Rect area, Buffer& buf) {
  area = area.intersection(buf.area());
  if (area.is_empty()) return;
  const Rect row{area.x, area.y, area.width, 1};
  buf.set_style(row, line.style);

  int x = row.left();
  if (line.alignment == Alignment::Right) {
    const std::size_t width = line.width();
    // A width of 3 in a row spanning 0 to 10 starts at 7.
    if (width < row.width) x = row.right() - static_cast<int>(width);
  }
  for (const Span& span : line.spans) {
    // Also keeps the remaining width positive before its cast to an unsigned type.
    if (x >= row.right()) break;
    x = buf.set_stringn(static_cast<std::uint16_t>(x), row.y, span.content, static_cast<std::size_t>(row.right() - x),
                        span.style);
  }
}

}  // namespace term
