/*
 * Patches the paragraph's style over the clipped area first, then draws each line into a one-row
 * rectangle on top of it.
 */
#include "term/paragraph.hpp"

namespace term {

void render_paragraph(const Paragraph& paragraph, Rect area, Buffer& buf) {
  area = area.intersection(buf.area());
  buf.set_style(area, paragraph.style);
  int y = area.top();
  for (const Line& line : paragraph.lines) {
    if (y >= area.bottom()) break;
    render_line(line, Rect{area.x, static_cast<std::uint16_t>(y), area.width, 1}, buf);
    ++y;
  }
}

}  // namespace term
