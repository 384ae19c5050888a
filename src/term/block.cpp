/*
 * Draws a box in layers, later ones writing over earlier ones: the area's style, edges, corners,
 * then titles. The area is first clipped to the buffer, so the border encloses the visible part.
 * Titles share the border rows, between the corners.
 */
#include "term/block.hpp"

#include <algorithm>

namespace term {
namespace {

void draw_titles(const std::vector<Line>& titles, int left, int right, std::uint16_t y, Buffer& buf) {
  if (left >= right) return;
  const auto place = [&](const Line& title, int x) {
    if (x >= right) return;
    // The rectangle is no wider than the title, so its alignment makes no difference.
    const int width = std::min<int>(static_cast<int>(title.width()), right - x);
    render_line(title, Rect{static_cast<std::uint16_t>(x), y, static_cast<std::uint16_t>(width), 1}, buf);
  };

  // Each right-aligned title adds its width plus a one-cell gap; starting at -1 drops the gap
  // after the last. Widths 4 and 3 with right at 20 give 8, so they start at 12 and 17.
  int total = -1;
  for (const Line& title : titles) {
    if (title.alignment == Alignment::Right) total += static_cast<int>(title.width()) + 1;
  }
  int x = std::max(left, right - total);
  for (const Line& title : titles) {
    if (title.alignment != Alignment::Right) continue;
    place(title, x);
    x += static_cast<int>(title.width()) + 1;
  }
  x = left;
  // Left titles are drawn after the right ones, so they win where the two overlap.
  for (const Line& title : titles) {
    if (title.alignment != Alignment::Left) continue;
    place(title, x);
    x += static_cast<int>(title.width()) + 1;
  }
}

}  // namespace

void render_block(const Block& block, Rect area, Buffer& buf) {
  area = area.intersection(buf.area());
  if (area.is_empty()) return;
  buf.set_style(area, block.style);

  const auto left = static_cast<std::uint16_t>(area.left());
  const auto right = static_cast<std::uint16_t>(area.right() - 1);
  const auto top = static_cast<std::uint16_t>(area.top());
  const auto bottom = static_cast<std::uint16_t>(area.bottom() - 1);
  const Style& s = block.border_style;
  for (int x = left + 1; x < right; ++x) {
    buf.set_string(static_cast<std::uint16_t>(x), bottom, "─", s);
    buf.set_string(static_cast<std::uint16_t>(x), top, "─", s);
  }
  for (int y = top + 1; y < bottom; ++y) {
    buf.set_string(left, static_cast<std::uint16_t>(y), "│", s);
    buf.set_string(right, static_cast<std::uint16_t>(y), "│", s);
  }
  // Corners last; in a box one cell wide or high the top-left ones win.
  buf.set_string(right, bottom, "┘", s);
  buf.set_string(left, bottom, "└", s);
  buf.set_string(right, top, "┐", s);
  buf.set_string(left, top, "┌", s);

  draw_titles(block.top_titles, left + 1, right, top, buf);
  // In a box one row high both edges are the same row, where bottom titles would overwrite the top
  // ones.
  if (bottom != top) draw_titles(block.bottom_titles, left + 1, right, bottom, buf);
}

}  // namespace term
