#pragma once
// A grid of cells covering a rectangle of the screen; widgets draw into it.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "term/cell.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"

namespace term {

// The cells of one area, row by row. Coordinates are absolute screen positions
// inside area(). Text enters only through set_string/set_stringn, which keep wide
// characters whole: a wide character never sits half outside the area, and
// overwriting either half of one turns the other half into a blank.
class Buffer {
 public:
  // An empty 0x0 buffer.
  Buffer() = default;

  // A buffer of blank default cells over area.
  static Buffer empty(Rect area);
  // A buffer at (0, 0) holding lines in the default style, as wide as the widest line;
  // shorter lines are padded with blanks. Meant for tests.
  static Buffer with_lines(std::initializer_list<std::string_view> lines);

  // The rectangle the buffer covers.
  const Rect& area() const { return area_; }
  // All cells, row by row.
  const std::vector<Cell>& cells() const& { return cells_; }
  // All cells of a temporary buffer, moved out (a reference would dangle).
  std::vector<Cell> cells() && { return std::move(cells_); }
  // The cell at (x, y); must lie inside area().
  const Cell& cell(std::uint16_t x, std::uint16_t y) const& {
    assert(area_.contains(x, y));
    return cells_[index(x, y)];
  }
  // A copy of the cell at (x, y) of a temporary buffer (a reference would dangle).
  Cell cell(std::uint16_t x, std::uint16_t y) && {
    assert(area_.contains(x, y));
    return std::move(cells_[index(x, y)]);
  }

  // Draws text from (x, y) up to the right edge of the area; see set_stringn.
  std::uint16_t set_string(std::uint16_t x, std::uint16_t y, std::string_view text, const Style& style = {});
  // Draws text from (x, y) in at most max_width cells (and never past the area's right
  // edge), patching each written cell with style. A wide character that would only
  // half fit leaves a blank in the last cell instead. Returns the column after the
  // last written cell; does nothing (returns x) when (x, y) is outside the area.
  std::uint16_t set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t max_width,
                            const Style& style = {});
  // Patches every cell of rect (clipped to the area) with style; symbols stay.
  void set_style(const Rect& rect, const Style& style);

  // The cells of rows [top, bottom) (absolute rows; cut to the area), for a pass over a drawn
  // frame that restyles them in place: it may change colours and attributes, and the symbol
  // of a one-cell character for another one-cell character, never a width.
  std::span<Cell> row_cells(int top, int bottom);

  // Makes every cell a blank default cell.
  void reset();
  // Makes the cells of rows [top, bottom) blank default cells (absolute rows; cut to the area).
  void reset_rows(int top, int bottom);
  // Exchanges the cells of rows [top, bottom) with other's, which covers the same area.
  void swap_rows(Buffer& other, int top, int bottom);
  // Covers a new area with blank default cells.
  void resize(const Rect& area);

  bool operator==(const Buffer&) const = default;

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y - area_.top()) * area_.width + static_cast<std::size_t>(x - area_.left());
  }
  // Breaks up a wide character that (x, y) is half of, before that cell is overwritten.
  void release(int x, int y);
  // Writes one grapheme of the given width (1 or 2) at (x, y).
  void put(int x, int y, std::string_view symbol, std::uint8_t width, const Style& style);

  Rect area_;
  std::vector<Cell> cells_;
};

}  // namespace term
