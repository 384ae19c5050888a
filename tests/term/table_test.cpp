/*
 * Renders small tables into buffers and compares text and styles cell by cell. Most tests share
 * one sample table whose cells are partly too wide for their columns; the others build their own
 * for missing cells and for cell styles over row styles. Expected styles are laid on in the order
 * row, then cell.
 */
#include "term/table.hpp"

#include <gtest/gtest.h>

#include "support/buffer_assert.hpp"

namespace table_test {

using term::Attr;
using term::Buffer;
using term::Line;
using term::Rect;
using term::Row;
using term::Span;
using term::Style;
using term::Table;
namespace colors = term::colors;

const term::Color kStripe = term::Color::rgb(20, 20, 28);

Table sample() {
  Table table;
  // With one blank column between them, the two columns take 3 + 1 + 4 = 8 of the 10 in the
  // full-size test.
  table.widths = {3, 4};
  table.header = Row({Line::from("Sym"), Line::from("Last")}, Style().fg(colors::white).bold().underlined());
  table.rows = {
      Row({Line::from("AAPL", Style().bold()), Line::from("1.5")}, Style().bg(term::Color::reset())),
      Row({Line::from("B"), Line::from("22.25", Style().fg(colors::green))}, Style().bg(kStripe)),
      Row({Line::from("C"), Line::from("3")}, Style().bg(term::Color::reset())),
  };
  return table;
}

TEST(Table, HeaderRowsColumnsAndStyles) {
  Buffer buf = Buffer::empty(Rect{0, 0, 10, 4});
  render_table(sample(), buf.area(), buf);

  Buffer expected = Buffer::with_lines({
      "Sym Last  ",
      "AAP 1.5   ",
      "B   22.2  ",
      "C   3     ",
  });
  expected.set_style(Rect{0, 0, 10, 1}, Style().fg(colors::white).bold().underlined());
  expected.set_style(Rect{0, 1, 3, 1}, Style().bold());
  // A row's style also covers the gap between columns and the space after the last one.
  expected.set_style(Rect{0, 2, 10, 1}, Style().bg(kStripe));
  expected.set_style(Rect{4, 2, 4, 1}, Style().fg(colors::green));
  EXPECT_BUFFER_EQ(expected, buf);
}

TEST(Table, CutAtTheBottomAndTheRightEdge) {
  Buffer buf = Buffer::empty(Rect{0, 0, 7, 3});
  // Of the 5 columns, 3 go to the first column and 1 to the gap, which leaves 1 for the second:
  // "Last" shows as "L". The 2 rows hold the header and one row.
  render_table(sample(), Rect{1, 0, 5, 2}, buf);

  Buffer expected = Buffer::with_lines({
      " Sym L ",
      " AAP 1 ",
      "       ",
  });
  expected.set_style(Rect{1, 0, 5, 1}, Style().fg(colors::white).bold().underlined());
  expected.set_style(Rect{1, 1, 3, 1}, Style().bold());
  EXPECT_BUFFER_EQ(expected, buf);
}

TEST(Table, WithoutHeaderAndWithMissingCells) {
  Table table;
  table.widths = {2, 2, 2};
  table.column_spacing = 2;
  // The first row has fewer cells than there are columns, and the rest stay blank; the second has
  // one too many, and "x" is dropped. The columns start at 0, 4 and 8.
  table.rows = {Row({Line::from("ab")}), Row({Line::from("c"), Line::from("d"), Line::from("e"), Line::from("x")})};
  Buffer buf = Buffer::empty(Rect{0, 0, 10, 2});
  render_table(table, buf.area(), buf);
  EXPECT_BUFFER_EQ(Buffer::with_lines({"ab        ", "c   d   e "}), buf);
}

TEST(Table, CellStyleCoversItsColumnOverTheRowStyle) {
  Table table;
  table.widths = {3, 2};
  table.rows = {Row({Line({Span("a")}, Style().fg(colors::red).remove(Attr::Underline)), Line::from("b")},
                    Style().bg(kStripe).underlined())};
  Buffer buf = Buffer::empty(Rect{0, 0, 7, 1});
  render_table(table, buf.area(), buf);

  Buffer expected = Buffer::with_lines({"a   b  "});
  expected.set_style(expected.area(), Style().bg(kStripe).underlined());
  // The cell's style fills all 3 columns, not just the "a", and takes the row's underline away
  // there; the gap after it stays underlined.
  expected.set_style(Rect{0, 0, 3, 1}, Style().fg(colors::red).remove(Attr::Underline));
  EXPECT_BUFFER_EQ(expected, buf);
}

}  // namespace
