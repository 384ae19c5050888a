// The table of a sorted or frozen view: the header marks the sorted column without moving any
// column, the sortable columns are the ones s steps through, and a frozen row whose symbol
// left is drawn dimmed with its last values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "state/view_actions.hpp"
#include "support/buffer_assert.hpp"
#include "ui/scanner_table.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace table_sort_freeze_test {

using term::Buffer;
using term::Rect;
using test::add;
using test::row_text;
using test::RowFields;

// Draws the table with its box into a buffer of its own. Row 0 is the top border, row 1 the tab
// bar, row 3 the header, and the symbols start at row 4. The fixed time keeps the result
// independent of the clock.
Buffer draw(const App& app, std::uint16_t width, std::uint16_t height) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, height});
  render_table(app, 0, buf.area(), buf, SteadyTime{});
  return buf;
}

// Collects the sort keys in column order and skips columns marked None. The size is a parameter
// because the column tables are arrays that may differ in length.
template <std::size_t N>
std::vector<SortColumn> sortable(const std::array<Column, N>& columns) {
  std::vector<SortColumn> out;
  for (const Column& c : columns) {
    if (c.sort != SortColumn::None) out.push_back(c.sort);
  }
  return out;
}

// Order counts as well as content, so a sortable column added to or moved within a column table
// needs the same change in its list of sort columns.
TEST(SortedTable, TheColumnsSStepsThroughAreTheSortableOnesLeftToRight) {
  EXPECT_EQ(sortable(kSymbolColumns), std::vector<SortColumn>(kSymbolSortColumns.begin(), kSymbolSortColumns.end()));
  EXPECT_EQ(sortable(kAfterHoursColumns),
            std::vector<SortColumn>(kAfterHoursSortColumns.begin(), kAfterHoursSortColumns.end()));
}

TEST(SortedTable, HeaderMarkFollowsTheNameWithinTheColumn) {
  struct Case {
    const Column* column;
    const char* largest_first;
  };
  // The mark takes the first blank after the name instead of adding a cell: "Last" with its mark
  // and its remaining blanks still fills 8 cells.
  const Case cases[] = {
      {&kSymbolColumns[1], " Last▼  "}, {&kSymbolColumns[2], " Chg%▼  "}, {&kSymbolColumns[3], " Vol▼   "},
      {&kSymbolColumns[4], " RVol▼ "},  {&kSymbolColumns[5], " Gap%▼  "}, {&kSymbolColumns[6], " HOD▼   "},
      {&kSymbolColumns[7], " HOD#▼ "},  {&kSymbolColumns[8], " $Vol▼  "}, {&kSymbolColumns[9], " VPM▼  "},
      {&kAfterHoursColumns[3], " Prev▼  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column->header);
    EXPECT_EQ(header_text(*c.column, ColumnSort{c.column->sort, false}), c.largest_first);
    std::string smallest_first = c.largest_first;
    // The mark is several bytes long in UTF-8, so the replaced length is its byte size, not 1.
    smallest_first.replace(smallest_first.find("▼"), std::string("▼").size(), "▲");
    EXPECT_EQ(header_text(*c.column, ColumnSort{c.column->sort, true}), smallest_first);
    // Counts characters and not bytes, since the mark is one character on screen but more than one
    // byte in the string.
    EXPECT_EQ(utf8::char_count(header_text(*c.column, ColumnSort{c.column->sort, true})), c.column->width);
    // Another column's sort, or none, leaves the header as it is.
    EXPECT_EQ(header_text(*c.column, ColumnSort{}), c.column->header);
    // The Last column is the one case where this sort must change the header, so equality is
    // expected exactly for the others.
    EXPECT_EQ(header_text(*c.column, ColumnSort{SortColumn::Last, false}) == c.column->header,
              c.column->sort != SortColumn::Last);
  }
  // A sort of None marks no column, even with the smallest-first flag set.
  EXPECT_EQ(header_text(kSymbolColumns[0], ColumnSort{SortColumn::None, true}), kSymbolColumns[0].header);
}

TEST(SortedTable, TheHeaderLineMovesNoColumnAndTheRowsFollowTheSort) {
  App app(50);
  add(app, RowFields{.sym = "LOW", .last = 1.0, .chg = 1.0, .vol = 300});
  add(app, RowFields{.sym = "HIGH", .last = 2.0, .chg = 9.0, .vol = 200});
  add(app, RowFields{.sym = "NONE", .last = 3.0, .vol = 100});
  sort_next_column(app);
  sort_next_column(app);  // Chg%
  reverse_sort(app);      // smallest first: LOW, HIGH, then NONE without a change
  const Buffer buf = draw(app, 92, 9);
  EXPECT_EQ(row_text(buf, 3),
            test::boxed(" Sym     Last     Chg%▲    Vol      RVol    Gap%     HOD      HOD#    $Vol     VPM   ", 90));
  EXPECT_TRUE(row_text(buf, 4).starts_with("│ LOW  ")) << row_text(buf, 4);
  EXPECT_TRUE(row_text(buf, 5).starts_with("│ HIGH ")) << row_text(buf, 5);
  EXPECT_TRUE(row_text(buf, 6).starts_with("│ NONE ")) << row_text(buf, 6);
  // Covers the whole inside of the box, so the mark and the blanks between columns must have the
  // header's colour too.
  for (std::uint16_t x = 1; x <= 90; ++x) EXPECT_EQ(buf.cell(x, 3).fg, term::colors::white) << x;

  app.pane().tab = 8;  // its own sort: none yet
  EXPECT_EQ(row_text(draw(app, 92, 9), 3), test::boxed(" Sym     Last     Chg%     Prev     Vol      $Vol   ", 90));
}

TEST(FrozenTable, ARowWhoseSymbolLeftShowsItsLastValuesDimmed) {
  Shared shared(50);
  MessageReader reader;
  // Both snapshots go through the same message path and the same reader, so the row leaves the
  // state as it would on a feed update.
  const auto feed = [&](const std::string& text) { apply_ws_message(shared, text, reader); };
  feed(R"({"type":"snapshot","symbols":[)"
       R"({"sym":"STAY","last":2,"chg":1.5,"vol":900,"rvol":3,"hod":2,"hodc":4,"dvol":1,"tc":1,"vpm":1},)"
       R"({"sym":"GONE","last":5,"chg":-2.5,"vol":800,"rvol":3,"gap":1,"hod":6,"hodc":2,"dvol":1,"tc":1,"vpm":1}]})");
  App& app = shared.app;
  // The freeze must come between the two snapshots: it is taken while GONE is still listed, and
  // the next snapshot no longer has it.
  toggle_freeze(app);
  feed(R"({"type":"snapshot","symbols":[)"
       R"({"sym":"STAY","last":2,"chg":1.5,"vol":900,"rvol":3,"hod":2,"hodc":4,"dvol":1,"tc":1,"vpm":1}]})");

  const Buffer buf = draw(app, 92, 9);
  // GONE has the smaller volume, 800 against 900, so it keeps the second line, row 5, with the
  // figures of the first snapshot.
  EXPECT_EQ(row_text(buf, 5),
            test::boxed(" GONE       5.00    -2.5%      800    3.0x    +1.0%     6.00       2       $1       1", 90));
  // The labels and the note need 96 cells. The 90 inside the narrower box would cut the note, so
  // the bar is read from a box with 100 inside.
  const Buffer wide = draw(app, 102, 9);
  EXPECT_EQ(row_text(wide, 1),
            test::boxed("[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]  Frozen",
                        100));
  // Every cell of every column; the stripe stays under them.
  std::uint16_t left = 1;
  // Starts at 1 because column 0 is the border, and each step adds the column's width and the
  // one-cell gap. The first column covers 1 to 7 and the second starts at 9. The gaps themselves
  // are not checked.
  for (const Column& column : kSymbolColumns) {
    for (std::uint16_t x = left; x < left + column.width; ++x) {
      const term::Cell& gone = buf.cell(x, 5);
      EXPECT_EQ(gone.fg, term::colors::dark_gray) << x;
      EXPECT_EQ(gone.bg, styles::kStripeColor) << x;
    }
    left = static_cast<std::uint16_t>(left + column.width + 1);
  }
  // The row still in the state keeps its colours: a bold white symbol, a green rise.
  EXPECT_EQ(buf.cell(2, 4).fg, term::colors::white);
  EXPECT_TRUE(term::has(buf.cell(2, 4).attrs, term::Attr::Bold));
  // The change column covers cells 18 to 25 with its number at the right, so cell 24 is the 5 of
  // "+1.5%".
  EXPECT_EQ(buf.cell(24, 4).fg, term::colors::green);
}

}  // namespace
}  // namespace tickerloom::ui
