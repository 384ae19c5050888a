/*
 * Each row, header included, patches its style over its full line before its cells are placed.
 */
#include "term/table.hpp"

#include <algorithm>

namespace term {
namespace {

void render_row(const Table& table, const Row& row, const Rect& area, std::uint16_t y, Buffer& buf) {
  buf.set_style(Rect{area.x, y, area.width, 1}, row.style);
  int x = area.left();
  const std::size_t columns = std::min(table.widths.size(), row.cells.size());
  for (std::size_t i = 0; i < columns && x < area.right(); ++i) {
    // In an area 15 wide, widths 10 and 10 with spacing 1 start the second column at 11, cut to 4
    // cells.
    const int width = std::min<int>(table.widths[i], area.right() - x);
    render_line(row.cells[i], Rect{static_cast<std::uint16_t>(x), y, static_cast<std::uint16_t>(width), 1}, buf);
    x += table.widths[i] + table.column_spacing;
  }
}

}  // namespace

void render_table(const Table& table, Rect area, Buffer& buf) {
  area = area.intersection(buf.area());
  // The header is drawn without a check against the bottom, so at least one row must exist past
  // here.
  if (area.is_empty()) return;
  buf.set_style(area, table.style);
  int y = area.top();
  if (table.header) render_row(table, *table.header, area, static_cast<std::uint16_t>(y++), buf);
  for (const Row& row : table.rows) {
    if (y >= area.bottom()) break;
    render_row(table, row, area, static_cast<std::uint16_t>(y++), buf);
  }
}

}  // namespace term
