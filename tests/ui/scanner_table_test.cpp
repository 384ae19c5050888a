#include "ui/scanner_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "state/app_watch.hpp"
#include "state/views.hpp"
#include "support/buffer_assert.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace scanner_table_test {

using term::Buffer;
using term::Rect;
using test::add;
using test::border;
using test::boxed;
using test::row_text;
using test::RowFields;
using test::style_piece;

constexpr std::string_view kTabs =
    "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]";
constexpr std::string_view kHeader =
    " Sym     Last     Chg%     Vol      RVol    Gap%     HOD      HOD#    $Vol     VPM   ";
constexpr std::string_view kAhHeader = " Sym     Last     Chg%     Prev     Vol      $Vol   ";
constexpr std::string_view kLegend = "1-9:tabs  ↑↓jk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  ";

// Left edge of each column of the table views, relative to the table area.
constexpr std::array<std::uint16_t, 10> kStarts{0, 8, 17, 26, 35, 43, 52, 61, 69, 78};
constexpr std::array<std::uint16_t, 10> kWidths{7, 8, 8, 8, 7, 8, 8, 7, 8, 7};

// Patches column col of the table line y (the table area starts at column 1).
void style_cell(Buffer& buf, std::uint16_t y, std::size_t col, const term::Style& style) {
  buf.set_style(Rect{static_cast<std::uint16_t>(1 + kStarts[col]), y, kWidths[col], 1}, style);
}

// Dark gray tabs with the selected one in selected_style, on line y.
void style_tabs(Buffer& expected, std::uint16_t y, std::string_view selected, const term::Style& selected_style) {
  for (std::string_view tab : {"[1:Volume]", "[2:Gainers]", "[3:Losers]", "[4:Gaps]", "[5:Active]", "[6:HOD]",
                               "[7:Vol/Min]", "[8:All]", "[9:AH]"}) {
    style_piece(expected, y, tab, tab == selected ? selected_style : styles::kMuted);
  }
}

// The legend's key names in yellow and the position text in dark gray, on line y.
void style_legend(Buffer& expected, std::uint16_t y, std::string_view position) {
  style_piece(expected, y, "1-9", styles::kYellow, 1);
  style_piece(expected, y, "↑↓jk", styles::kYellow, 11);
  style_piece(expected, y, "PgUp/PgDn", styles::kYellow, 24);
  style_piece(expected, y, "/", styles::kYellow, 40);
  style_piece(expected, y, "Esc", styles::kYellow, 50);
  style_piece(expected, y, "q", styles::kYellow, 61);
  style_piece(expected, y, position, styles::kMuted, 69);
}

Buffer draw(const App& app, std::uint16_t width, std::uint16_t height) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, height});
  render_table(app, 0, buf.area(), buf, SteadyTime{});
  return buf;
}

// Three rows whose cells cover the colour rules: change above, at and below zero, absent
// values, the 2.0 relative-volume threshold, high-of-day counts 0 and more, a long symbol.
void add_three_rows(App& app) {
  add(app, RowFields{.sym = "AAPL",
                   .last = 189.5,
                   .chg = 3.46,
                   .vol = 12'345'678,
                   .rvol = 2.0,
                   .gap = -0.04,
                   .hod = 190.25,
                   .hodc = 3,
                   .dvol = 2.5e8,
                   .vpm = 45'000});
  add(app, RowFields{.sym = "ABCDEFGH",
                   .last = 0.5,
                   .chg = 0.0,
                   .vol = 999'999,
                   .rvol = 1.96,
                   .gap = std::nullopt,
                   .hod = 0.99999,
                   .hodc = 0,
                   .dvol = 999.6,
                   .vpm = 999});
  add(app, RowFields{.sym = "X",
                   .last = 12.5,
                   .chg = std::nullopt,
                   .vol = 1500,
                   .rvol = std::nullopt,
                   .gap = -0.0,
                   .hod = 12.5,
                   .hodc = 12,
                   .dvol = 1000,
                   .vpm = -2500});
}

TEST(ScannerTable, SymbolViewCellsAndColours) {
  const std::string rows[] = {
      " AAPL     189.50    +3.5%    12.3M    2.0x    -0.0%   190.25       3  $250.0M     45K",
      " ABCDEF   0.5000    +0.0%    1000K    2.0x        -   1.0000       0    $1000     999",
      " X         12.50        -       2K       -    +0.0%    12.50      12      $1K   -2500",
  };
  Buffer expected = Buffer::with_lines({
      border("┌", "┐", 90),
      boxed(kTabs, 90),
      boxed("", 90),
      boxed(kHeader, 90),
      boxed(rows[0], 90),
      boxed(rows[1], 90),
      boxed(rows[2], 90),
      boxed(std::string(kLegend) + "1/3", 90),
      border("└", "┘", 90),
  });
  style_tabs(expected, 1, "[1:Volume]", styles::kSelectedTab);
  expected.set_style(Rect{1, 3, 90, 1}, styles::kHeader);
  expected.set_style(Rect{1, 5, 90, 1}, styles::kOddRow);
  for (std::uint16_t y = 4; y <= 6; ++y) style_cell(expected, y, 0, styles::kSymbolCell);
  // AAPL: rise green, 2.0 cyan, a fall that rounds to zero red, three new highs yellow.
  style_cell(expected, 4, 2, styles::kGreen);
  style_cell(expected, 4, 4, styles::kCyan);
  style_cell(expected, 4, 5, styles::kRed);
  style_cell(expected, 4, 7, styles::kYellow);
  // ABCDEFGH: zero white, 1.96 white although it shows 2.0x, absent gap gray, no highs gray.
  style_cell(expected, 5, 2, styles::kWhite);
  style_cell(expected, 5, 4, styles::kWhite);
  style_cell(expected, 5, 5, styles::kMuted);
  style_cell(expected, 5, 7, styles::kMuted);
  // X: absent change and relative volume gray, a negative zero gap white, 12 highs yellow.
  style_cell(expected, 6, 2, styles::kMuted);
  style_cell(expected, 6, 4, styles::kMuted);
  style_cell(expected, 6, 5, styles::kWhite);
  style_cell(expected, 6, 7, styles::kYellow);
  style_legend(expected, 7, "1/3");

  App app(50);
  add_three_rows(app);
  EXPECT_BUFFER_EQ(expected, draw(app, 92, 9));
}

TEST(ScannerTable, InnerHeightsThreeAndFourOnANarrowPanel) {
  App app(50);
  add_three_rows(app);
  // Three inner lines: the empty box.
  Buffer box =
      Buffer::with_lines({border("┌", "┐", 28), boxed("", 28), boxed("", 28), boxed("", 28), border("└", "┘", 28)});
  EXPECT_BUFFER_EQ(box, draw(app, 30, 5));

  // Four: tab bar, spacer, a table area holding the header alone, legend; all cut at the edge.
  Buffer expected = Buffer::with_lines({
      border("┌", "┐", 28),
      boxed("[1:Volume] [2:Gainers] [3:Lo", 28),
      boxed("", 28),
      boxed(" Sym     Last     Chg%     V", 28),
      boxed("1-9:tabs  ↑↓jk:scroll  PgUp/", 28),
      border("└", "┘", 28),
  });
  expected.set_style(Rect{1, 1, 10, 1}, styles::kSelectedTab);
  expected.set_style(Rect{12, 1, 11, 1}, styles::kMuted);
  expected.set_style(Rect{24, 1, 5, 1}, styles::kMuted);
  expected.set_style(Rect{1, 3, 28, 1}, styles::kHeader);
  expected.set_style(Rect{1, 4, 3, 1}, styles::kYellow);
  expected.set_style(Rect{11, 4, 4, 1}, styles::kYellow);
  expected.set_style(Rect{24, 4, 5, 1}, styles::kYellow);
  EXPECT_BUFFER_EQ(expected, draw(app, 30, 6));
}

TEST(ScannerTable, EmptyViewDrawsTheHeaderAndZeroOfZero) {
  App app(50);
  app.pane().tab = 5;  // 6:HOD
  add(app, RowFields{.sym = "FLAT", .last = 3.0, .hodc = 0});
  Buffer expected = Buffer::with_lines({
      border("┌", "┐", 90),
      boxed(kTabs, 90),
      boxed("", 90),
      boxed(kHeader, 90),
      boxed("", 90),
      boxed("", 90),
      boxed(std::string(kLegend) + "0/0", 90),
      border("└", "┘", 90),
  });
  style_tabs(expected, 1, "[6:HOD]", styles::kSelectedTab);
  expected.set_style(Rect{1, 3, 90, 1}, styles::kHeader);
  style_legend(expected, 6, "0/0");
  EXPECT_BUFFER_EQ(expected, draw(app, 92, 8));
}

TEST(ScannerTable, ScrollPastTheEndShowsTheLastRowOnly) {
  App app(50);
  add_three_rows(app);
  app.pane().scroll = 10;
  const Buffer buf = draw(app, 92, 9);
  EXPECT_EQ(row_text(buf, 4),
            boxed(" X         12.50        -       2K       -    +0.0%    12.50      12      $1K   -2500", 90));
  EXPECT_EQ(row_text(buf, 5), boxed("", 90));
  EXPECT_EQ(buf.cell(1, 4).bg, term::Color::reset());  // first row of the window: even stripe
  EXPECT_EQ(row_text(buf, 7), boxed(std::string(kLegend) + "3/3", 90));
}

// "S07", "S42": symbols that sort like their numbers.
std::string sym_of(std::size_t i) { return (i < 10 ? "S0" : "S") + std::to_string(i); }

// 50 rows S00..S49 in the "8:All" view (by symbol), a table area of 10 lines.
void add_fifty_rows(App& app, std::size_t scroll) {
  app.pane().tab = 7;
  app.pane().scroll = scroll;
  for (std::size_t i = 0; i < 50; ++i) add(app, RowFields{.sym = sym_of(i), .last = 1.0 + static_cast<double>(i)});
}

TEST(ScannerTable, WindowAndStripesRestartAtItsFirstRow) {
  const term::Color stripe = styles::kStripeColor;
  for (std::size_t scroll : {std::size_t{0}, std::size_t{1}, std::size_t{41}}) {
    SCOPED_TRACE(scroll);
    App app(50);
    add_fifty_rows(app, scroll);
    const Buffer buf = draw(app, 92, 15);  // inner 13: bar, spacer, 10 table lines, legend
    for (std::uint16_t line = 0; line < 9; ++line) {
      const auto y = static_cast<std::uint16_t>(4 + line);
      const std::string start = "│ " + sym_of(scroll + line) + " ";
      EXPECT_EQ(row_text(buf, y).substr(0, start.size()), start) << "line " << line;
      const term::Color bg = line % 2 == 0 ? term::Color::reset() : stripe;
      EXPECT_EQ(buf.cell(1, y).bg, bg) << "line " << line;
      EXPECT_EQ(buf.cell(90, y).bg, bg) << "the stripe spans the table width, line " << line;
    }
    EXPECT_EQ(buf.cell(91, 5).bg, term::Color::reset()) << "the border is not striped";
    EXPECT_EQ(row_text(buf, 13), boxed(std::string(kLegend) + std::to_string(scroll + 1) + "/50", 90));
  }
}

TEST(ScannerTable, AfterHoursViewWithSearch) {
  App app(50);
  app.pane().tab = 8;
  app.pane().search = "abc";
  app.ah_rows = {
      AhRow{.sym = "XABCX",
            .name = std::nullopt,
            .last = 4.2,
            .prev = 3.5,
            .chg = 20.0,
            .vol = 2'500'000,
            .dvol = 1.05e7},
      AhRow{.sym = "abcd", .name = std::nullopt, .last = 1.0, .prev = 1.0, .chg = 0.0, .vol = 10, .dvol = 10},
      AhRow{.sym = "abcd", .name = "abc corp", .last = 0.75, .prev = 0.8, .chg = -6.25, .vol = 999, .dvol = 749.25},
  };
  Buffer expected = Buffer::with_lines({
      border("┌", "┐", 103),
      boxed(std::string(kTabs) + "  Filter: abc", 103),
      boxed("", 103),
      boxed(kAhHeader, 103),
      boxed(" XABCX      4.20   +20.0%     3.50     2.5M   $10.5M", 103),
      boxed(" abcd     0.7500    -6.2%   0.8000      999     $749", 103),
      boxed(std::string(kLegend) + "1/2", 103),
      border("└", "┘", 103),
  });
  style_tabs(expected, 1, "[9:AH]", styles::kSelectedAhTab);
  style_piece(expected, 1, "Filter: abc", styles::kCyan);
  expected.set_style(Rect{1, 3, 103, 1}, styles::kAhHeader);
  expected.set_style(Rect{1, 5, 103, 1}, styles::kOddRow);
  for (std::uint16_t y = 4; y <= 5; ++y) {
    style_cell(expected, y, 0, styles::kSymbolCell);
    style_cell(expected, y, 3, styles::kMuted);  // previous close
  }
  style_cell(expected, 4, 2, styles::kGreen);
  style_cell(expected, 5, 2, styles::kRed);
  style_legend(expected, 6, "1/2");
  EXPECT_BUFFER_EQ(expected, draw(app, 105, 8));
}

TEST(ScannerTable, ControlCharactersInSymbolsAreReplaced) {
  App app(50);
  add(app, RowFields{.sym = "A\x1b[2J", .last = 2.0});
  app.ah_rows = {AhRow{.sym = "\xC2\x9B"
                              "1m",
                       .name = std::nullopt,
                       .last = 1,
                       .prev = 1,
                       .chg = 0,
                       .vol = 0,
                       .dvol = 0}};  // a C1 control (CSI)
  const std::string replacement(term::kReplacement);
  // Each control character is one character of the padded cell and shows as U+FFFD.
  const std::string escape = "│ A" + replacement + "[2J  ";
  EXPECT_EQ(row_text(draw(app, 92, 8), 4).substr(0, escape.size()), escape);
  app.pane().tab = 8;
  const std::string csi = "│ " + replacement + "1m    ";
  EXPECT_EQ(row_text(draw(app, 92, 8), 4).substr(0, csi.size()), csi);
}

TEST(ScannerTable, WindowStart) {
  struct Case {
    std::size_t scroll, count, expected;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{7, 0, 0}, Case{0, 50, 0}, Case{49, 50, 49}, Case{50, 50, 49},
                        Case{~std::size_t{0}, 3, 2}}) {
    SCOPED_TRACE(testing::Message() << c.scroll << " of " << c.count);
    EXPECT_EQ(window_start(c.scroll, c.count), c.expected);
  }
}

// From row top down, after equals before in every cell but (x, y).
void expect_only_cell_changed(const Buffer& before, const Buffer& after, std::uint16_t top, std::uint16_t x,
                              std::uint16_t y) {
  const Rect area = after.area();
  for (std::uint16_t row = top; row < area.height; ++row) {
    for (std::uint16_t col = 0; col < area.width; ++col) {
      if (col == x && row == y) continue;
      ASSERT_EQ(after.cell(col, row), before.cell(col, row)) << col << "," << row;
    }
  }
}

// The table of marked is before's with one change: the mark cell (1, 5) of a row holds
// the watch list's yellow dot.
void expect_watch_mark_only(const Buffer& before, const Buffer& marked) {
  expect_only_cell_changed(before, marked, 2, 1, 5);
  EXPECT_EQ(marked.cell(1, 5).symbol, "•");
  EXPECT_EQ(marked.cell(1, 5).fg, term::colors::yellow);
}

TEST(ScannerTable, AWatchedRowsMarkMovesNoColumnAndTheWatchViewDimsARowThatLeft) {
  App app(50);
  add_three_rows(app);
  const Buffer before = draw(app, 90, 9);
  toggle_watch(app, "ABCDEFGH");
  const Buffer marked = draw(app, 90, 9);
  // The second row's blank before the symbol becomes a yellow dot; no other cell of the table
  // changes (the tab bar gains its watch tab).
  expect_watch_mark_only(before, marked);
  EXPECT_EQ(marked.cell(1, 5).bg, before.cell(1, 5).bg);  // the stripe stays

  // The watch view: in the order watched, without the mark; a symbol a snapshot dropped keeps
  // its last row, every cell dark gray.
  toggle_watch(app, "AAPL");
  WsMessage snapshot;
  snapshot.kind = MessageKind::Snapshot;
  snapshot.symbol_rows = {app.symbols.find("AAPL").value()};
  snapshot.symbol_count = 1;
  apply_message(app, snapshot);
  app.pane().tab = kWatchTab;
  const Buffer watch = draw(app, 110, 9);
  EXPECT_NE(row_text(watch, 1).find("[9:AH] [0:Watch]"), std::string::npos) << row_text(watch, 1);
  EXPECT_EQ(row_text(watch, 4).substr(0, 60), row_text(before, 5).substr(0, 60));
  EXPECT_EQ(row_text(watch, 5).substr(0, 60), row_text(before, 4).substr(0, 60));
  for (std::uint16_t x = 1; x < 86; ++x) {
    if (watch.cell(x, 4).symbol != " ") {
      EXPECT_EQ(watch.cell(x, 4).fg, term::colors::dark_gray) << x;
    }
  }
  EXPECT_EQ(watch.cell(2, 5).fg, term::colors::white);  // AAPL is in the feed
  EXPECT_EQ(watch.cell(1, 5).symbol, " ");
  EXPECT_NE(row_text(watch, 7).find("1/2"), std::string::npos);
}

TEST(ScannerTable, TheAfterHoursViewMarksAWatchedSymbolAndTheWatchViewShowsItsAfterHoursFigures) {
  App app(50);
  app.ah_rows = {AhRow{.sym = "XABCX", .name = std::nullopt, .last = 4.2, .prev = 3.5, .chg = 20.0, .vol = 2'500'000,
                       .dvol = 1.05e7},
                 AhRow{.sym = "LATE", .name = std::nullopt, .last = 1.0, .prev = 1.0, .chg = 0.0, .vol = 10, .dvol = 10}};
  app.pane().tab = kAfterHoursTab;
  const Buffer before = draw(app, 110, 8);
  toggle_watch(app, "LATE");
  const Buffer marked = draw(app, 110, 8);
  expect_watch_mark_only(before, marked);

  // In the watch view it has the after-hours figures, not dimmed: it is in the feed's list.
  app.pane().tab = kWatchTab;
  const Buffer watch = draw(app, 110, 8);
  EXPECT_EQ(row_text(watch, 4).rfind("│ LATE       1.00    +0.0%", 0), 0u) << row_text(watch, 4);
  EXPECT_EQ(watch.cell(2, 4).fg, term::colors::white);
}

}  // namespace
}  // namespace tickerloom::ui
