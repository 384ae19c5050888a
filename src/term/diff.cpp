/*
 * Turns the cells that differ between two frames into cursor moves, style sequences and text. The
 * public functions all end in write_cells, which tracks where the terminal's cursor stands and
 * which style it uses, so that moves and styles are sent only when needed. Nothing is remembered
 * between calls: each starts with an unknown cursor position and the default style, and leaves the
 * default style behind.
 */
#include "term/diff.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <vector>

namespace term {
namespace {

void append_number(std::string& out, unsigned value) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void append_color(std::string& out, const Color& color, unsigned base) {
  switch (color.kind) {
    case Color::Kind::Reset:
      // The 0 that opens the sequence in append_sgr has already restored the default colour.
      return;
    case Color::Kind::Indexed:
      out += ';';
      append_number(out, base);
      out += ";5;";
      append_number(out, color.index);
      return;
    case Color::Kind::Rgb:
      out += ';';
      append_number(out, base);
      out += ";2;";
      append_number(out, color.r);
      out += ';';
      append_number(out, color.g);
      out += ';';
      append_number(out, color.b);
      return;
  }
}

void append_sgr(std::string& out, const Cell& cell) {
  // Starting from 0 means no attribute ever has to be switched off singly. A bold cell with
  // indexed foreground 4 and default background gives ESC [0;1;38;5;4m.
  out += "\x1b[0";
  if (has(cell.attrs, Attr::Bold)) out += ";1";
  if (has(cell.attrs, Attr::Underline)) out += ";4";
  if (has(cell.attrs, Attr::Reversed)) out += ";7";
  append_color(out, cell.fg, 38);
  append_color(out, cell.bg, 48);
  out += 'm';
}

void append_move(std::string& out, int x, int y) {
  out += "\x1b[";
  append_number(out, static_cast<unsigned>(y + 1));
  out += ';';
  append_number(out, static_cast<unsigned>(x + 1));
  out += 'H';
}

// Writes the cells of rows [top, bottom) of next that differ from prev, or all of them when
// prev is null.
void write_cells(const Buffer* prev, const Buffer& next, int top, int bottom, std::string& out) {
  const Rect area = next.area();
  top = std::max(top, area.top());
  bottom = std::min(bottom, area.bottom());
  const std::vector<Cell>& cells = next.cells();
  const Cell* old = prev != nullptr ? prev->cells().data() : nullptr;
  const Cell plain;
  const Cell* pen = &plain;  // cell whose style the terminal currently uses
  // No cell has column -1, so the first written cell is preceded by a move.
  int cursor_x = -1;
  int cursor_y = -1;
  // Index of the first cell of row top; it must advance with x and y, also over skipped rows and
  // cells. In an area 10 wide starting at row 2, row 4 begins at 20.
  std::size_t i = top > area.top() ? static_cast<std::size_t>(top - area.top()) * area.width : 0;
  for (int y = top; y < bottom; ++y) {
    // Most rows of most frames are unchanged: one compare of plain memory passes them.
    if (old != nullptr && std::memcmp(cells.data() + i, old + i, area.width * sizeof(Cell)) == 0) {
      i += area.width;
      continue;
    }
    for (int x = area.left(); x < area.right(); ++x, ++i) {
      const Cell& cell = cells[i];
      // The cell behind a wide character is drawn together with it.
      if (cell.is_continuation()) continue;
      // When a narrow character replaces a wide one, the cell behind it changes from width 0 to 1,
      // so it differs too and is redrawn.
      if (old != nullptr && cell == old[i]) continue;
      if (x != cursor_x || y != cursor_y) append_move(out, x, y);
      // Compared with the last style sent, not with the old frame, as that is what the terminal
      // would draw with.
      if (!cell.same_style(*pen)) {
        append_sgr(out, cell);
        pen = &cell;
      }
      out += cell.symbol.view();
      // A wide character at column 4 leaves the cursor at 6. After the last column the row no
      // longer matches, so the next row starts with a move and never relies on line wrapping.
      cursor_x = x + cell.width;
      cursor_y = y;
    }
  }
  if (!pen->same_style(plain)) out += "\x1b[0m";
}

}  // namespace

void append_diff(const Buffer& prev, const Buffer& next, std::string& out) {
  // Both cell vectors are read with the same index, so the areas must be equal.
  assert(prev.area() == next.area());
  write_cells(&prev, next, next.area().top(), next.area().bottom(), out);
}

void append_diff_rows(const Buffer& prev, const Buffer& next, int top, int bottom, std::string& out) {
  assert(prev.area() == next.area());
  write_cells(&prev, next, top, bottom, out);
}

void append_full(const Buffer& next, std::string& out) {
  // Without an old frame no cell counts as unchanged, so blanks are written as well.
  write_cells(nullptr, next, next.area().top(), next.area().bottom(), out);
}

std::string diff(const Buffer& prev, const Buffer& next) {
  std::string out;
  append_diff(prev, next, out);
  return out;
}

}  // namespace term
