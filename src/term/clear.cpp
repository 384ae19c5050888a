/*
 * Blanks an area by drawing single spaces through set_string, whose writes also break up wide
 * characters straddling the edge.
 */
#include "term/clear.hpp"

#include "term/style.hpp"

namespace term {

void render_clear(Rect area, Buffer& buf) {
  area = area.intersection(buf.area());
  if (area.is_empty()) return;
  // Styles only patch cells, so both colours and each attribute must be reset explicitly.
  constexpr Style kBlank =
      Style().fg(Color::reset()).bg(Color::reset()).remove(Attr::Bold | Attr::Underline | Attr::Reversed);
  for (int y = area.top(); y < area.bottom(); ++y) {
    for (int x = area.left(); x < area.right(); ++x) {
      buf.set_string(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), " ", kBlank);
    }
  }
}

}  // namespace term
