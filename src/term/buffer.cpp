/*
 * Keeps the cells in one row-major vector and draws text by splitting it into graphemes, each
 * written through put. Before it writes, put calls release on the cells it will cover, so half of
 * an older wide character never stays behind. The row functions share row_offsets, which turns
 * absolute rows into a clamped range of the vector; whole rows cannot split a wide character, so
 * they need no release.
 */
#include "term/buffer.hpp"

#include <algorithm>
#include <cassert>

#include "term/text.hpp"

namespace term {

Buffer Buffer::empty(Rect area) {
  Buffer buffer;
  buffer.resize(area);
  return buffer;
}

Buffer Buffer::with_lines(std::initializer_list<std::string_view> lines) {
  // The width is measured first because set_string cuts text at the area's right edge.
  std::size_t width = 0;
  for (std::string_view line : lines) width = std::max(width, display_width(line));
  Buffer buffer = empty(Rect{0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(lines.size())});
  std::uint16_t y = 0;
  for (std::string_view line : lines) buffer.set_string(0, y++, line);
  return buffer;
}

std::uint16_t Buffer::set_string(std::uint16_t x, std::uint16_t y, std::string_view text, const Style& style) {
  return set_stringn(x, y, text, area_.width, style);
}

std::uint16_t Buffer::set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t max_width,
                                  const Style& style) {
  if (!area_.contains(x, y)) return x;
  // The limit is an exclusive column: in an area ending at 80, x 75 with max_width 10 gives
  // min(80, 85) = 80, so five cells.
  const int limit = static_cast<int>(std::min<std::size_t>(area_.right(), std::size_t{x} + max_width));
  int cx = x;
  GraphemeReader reader(text);
  Grapheme g;
  while (cx < limit && reader.next(g)) {
    // With limit 80 and cx 79, a wide grapheme would need column 80, so column 79 gets a styled
    // blank and drawing ends.
    if (g.width == 2 && cx + 1 >= limit) {
      put(cx, y, " ", 1, style);
      ++cx;
      break;
    }
    put(cx, y, g.symbol, g.width, style);
    cx += g.width;
  }
  return static_cast<std::uint16_t>(cx);
}

void Buffer::set_style(const Rect& rect, const Style& style) {
  if (style.empty()) return;  // most blocks and lines have no style of their own
  const Rect r = rect.intersection(area_);
  for (int y = r.top(); y < r.bottom(); ++y) {
    for (int x = r.left(); x < r.right(); ++x) cells_[index(x, y)].apply(style);
  }
}

namespace {

// A blank default cell, made once: a Cell{} made anew for each cell filled is written piece
// by piece and then read whole, which stalls on every cell.
constexpr Cell kBlank;

}  // namespace

void Buffer::reset() { std::fill(cells_.begin(), cells_.end(), kBlank); }

namespace {

// The cells of rows [top, bottom) of area, as offsets into its cell vector.
std::pair<std::size_t, std::size_t> row_offsets(const Rect& area, int top, int bottom) {
  // The order matters: bottom is clamped against the already clamped top, so a reversed range such
  // as 10 to 5 becomes the empty range 10 to 10.
  top = std::clamp(top, area.top(), area.bottom());
  bottom = std::clamp(bottom, top, area.bottom());
  const auto offset = [&area](int row) { return static_cast<std::size_t>(row - area.top()) * area.width; };
  return {offset(top), offset(bottom)};
}

}  // namespace

std::span<Cell> Buffer::row_cells(int top, int bottom) {
  const auto [begin, end] = row_offsets(area_, top, bottom);
  return std::span<Cell>(cells_).subspan(begin, end - begin);
}

void Buffer::reset_rows(int top, int bottom) {
  const auto [begin, end] = row_offsets(area_, top, bottom);
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(begin), cells_.begin() + static_cast<std::ptrdiff_t>(end),
            kBlank);
}

void Buffer::swap_rows(Buffer& other, int top, int bottom) {
  assert(other.area_ == area_);
  const auto [begin, end] = row_offsets(area_, top, bottom);
  std::swap_ranges(cells_.begin() + static_cast<std::ptrdiff_t>(begin),
                   cells_.begin() + static_cast<std::ptrdiff_t>(end),
                   other.cells_.begin() + static_cast<std::ptrdiff_t>(begin));
}

void Buffer::resize(const Rect& area) {
  area_ = area;
  cells_.assign(area.area(), kBlank);
}

void Buffer::release(int x, int y) {
  Cell& cell = cells_[index(x, y)];
  // The surviving half becomes a one-cell blank but keeps its colours and attributes.
  if (cell.width == 0 && x > area_.left()) {
    Cell& head = cells_[index(x - 1, y)];
    head.symbol.assign(' ');
    head.width = 1;
  } else if (cell.width == 2 && x + 1 < area_.right()) {
    Cell& tail = cells_[index(x + 1, y)];
    tail.symbol.assign(' ');
    tail.width = 1;
  }
}

void Buffer::put(int x, int y, std::string_view symbol, std::uint8_t width, const Style& style) {
  assert(width == 1 || (width == 2 && x + 1 < area_.right()));
  // This must precede the width change below, since release reads the old widths. Writing a wide
  // character at 4 over one at 5 and 6 blanks 6.
  release(x, y);
  if (width == 2) release(x + 1, y);
  Cell& cell = cells_[index(x, y)];
  cell.symbol.assign(symbol);
  cell.width = width;
  cell.apply(style);
  if (width == 2) {
    Cell& tail = cells_[index(x + 1, y)];
    tail.symbol.clear();
    tail.width = 0;
    // Copied from the head rather than patched with style, so both halves match whatever the tail
    // held before.
    tail.fg = cell.fg;
    tail.bg = cell.bg;
    tail.attrs = cell.attrs;
  }
}

}  // namespace term
