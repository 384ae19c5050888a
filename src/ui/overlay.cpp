/*
 * Measures text in terminal cells to pad, align or cut it, and sizes, places and draws boxes of
 * lines. overlay_area derives a rectangle from the lines, and render_overlay draws the same lines
 * into it. The two share the box's margins, so a change to the border or blank columns has to be
 * made in both. Nothing is kept between calls.
 */
#include "ui/overlay.hpp"

#include <algorithm>

#include "term/clear.hpp"
#include "term/paragraph.hpp"
#include "term/text.hpp"

namespace tickerloom::ui {

std::string pad_to(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t w = term::display_width(text);
  if (w < width) out.append(width - w, ' ');
  return out;
}

std::string right_to(std::string_view text, std::size_t width) {
  const std::size_t w = term::display_width(text);
  return std::string(w < width ? width - w : 0, ' ') + std::string(text);
}

std::string cut_to(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t used = 0;
  term::GraphemeReader reader(text);
  // Stops at the first grapheme that would cross width, so the result is a prefix with no split
  // character: width 3 keeps one of two double-width characters.
  for (term::Grapheme g; reader.next(g) && used + g.width <= width; used += g.width) out += g.symbol;
  return out;
}

term::Rect overlay_area(term::Rect screen, const std::vector<term::Line>& lines) {
  std::size_t text_width = 0;
  for (const term::Line& line : lines) text_width = std::max(text_width, line.width());
  // One blank column on each side of the text, inside the border.
  const auto width = static_cast<std::uint16_t>(std::min<std::size_t>(text_width + 4, screen.width));
  const auto height = static_cast<std::uint16_t>(std::min<std::size_t>(lines.size() + 2, screen.height));
  // An odd leftover cell falls on the right or bottom: width 25 on 80 columns starts 27 in.
  return term::Rect{static_cast<std::uint16_t>(screen.x + (screen.width - width) / 2),
                    static_cast<std::uint16_t>(screen.y + (screen.height - height) / 2), width, height};
}

void render_overlay(const term::Block& box, const std::vector<term::Line>& lines, term::Rect area,
                    term::Buffer& buf) {
  term::render_clear(area, buf);
  term::render_block(box, area, buf);
  const term::Rect inner = box.inner(area);
  // In a very narrow box the width stops at 0 instead of wrapping around when cast to unsigned.
  const term::Rect text{static_cast<std::uint16_t>(std::min<int>(inner.x + 1, inner.right())), inner.y,
                        static_cast<std::uint16_t>(std::max(0, inner.width - 2)), inner.height};
  term::render_paragraph(term::Paragraph(lines), text, buf);
}

}  // namespace tickerloom::ui
