#pragma once
// A table with a header row and fixed column widths.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"

namespace term {

// One table line: a Line per column; its style covers the whole width of the table.
struct Row {
  std::vector<Line> cells;  // one per column; missing ones stay blank, extra ones are ignored
  Style style;              // patched over the row's full line before the cells are drawn

  // An empty row.
  Row() = default;
  // cells in column order, over a line patched with row_style.
  explicit Row(std::vector<Line> row_cells, Style row_style = Style())
      : cells(std::move(row_cells)), style(row_style) {}
};

// Rows under an optional header, in columns of fixed width placed from the left edge
// with column_spacing blank cells between neighbours. Each cell's Line style covers its
// column; its text is cut at the column's right edge. One line per row; rows that do
// not fit below the area are dropped, columns past the right edge are cut.
struct Table {
  std::optional<Row> header;            // drawn on the first line when present
  std::vector<Row> rows;                // drawn below the header, in order
  std::vector<std::uint16_t> widths;    // column widths in cells
  std::uint16_t column_spacing = 1;     // blank cells between adjacent columns
  Style style;                          // patched over the whole area first
};

// Draws table into area (clipped to the buffer).
void render_table(const Table& table, Rect area, Buffer& buf);

}  // namespace term
