/*
 * Checks the six-line summary panel, both its wording and its colours. Tests put rows into an App
 * and draw renders it into a fresh buffer. The result is compared either with a frame from
 * summary_frame, coloured piece by piece, or with the plain text of single lines where just the
 * wording or a cut matters. style_piece finds its place by searching the text already in the
 * expected frame, so the lines have to be there before any style is applied.
 */
#include "ui/summary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.hpp"
#include "support/buffer_assert.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace summary_test {

using term::Buffer;
using term::Rect;
using test::add;
using test::boxed;
using test::row_text;
using test::RowFields;
using test::style_piece;

// The summary box of the given width around four lines, with the version title styled.
Buffer summary_frame(std::size_t width, const std::vector<std::string>& lines) {
  // The width counts both border cells and must leave room for the titles, so at least 21. At
  // least four lines are needed, since rows[0] to rows[3] are read without a check.
  const std::string title = " v" + version_text() + " ";
  std::string top = "┌ marrowtip Scanner ";
  // The corner and title fill 20 cells and the right corner one more, so width 50 gets 29 dashes.
  for (std::size_t i = 21; i < width; ++i) top += "─";
  top += "┐";
  std::string bottom = "└";
  for (std::size_t i = 2 + title.size(); i < width; ++i) bottom += "─";
  bottom += title + "┘";
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::string row = "│" + line;
    // Padding goes by cells, not bytes, because marks such as ● take several bytes but one cell. A
    // line wider than the box is not cut here.
    const std::size_t w = term::display_width(line);
    if (w < width - 2) row.append(width - 2 - w, ' ');
    rows.push_back(row + "│");
  }
  Buffer expected = Buffer::with_lines({top, rows[0], rows[1], rows[2], rows[3], bottom});
  style_piece(expected, 5, title, styles::kMuted);
  return expected;
}

// Six lines are the two borders and the four text lines, the same height summary_frame builds.
Buffer draw(const App& app, std::uint16_t width) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, 6});
  render_summary(app, buf.area(), buf, SteadyTime{});
  return buf;
}

TEST(Summary, EmptyMapConnected) {
  App app(50);
  app.connected = true;
  Buffer expected = summary_frame(50, {
                                          "● Connected  │  0 symbols  │  ▲ 0  ▼ 0  ─ 0",
                                          "Sectors:  no data",
                                          "$ Leaders:  no data",
                                          "HOD Breaks:  0 symbols",
                                      });
  style_piece(expected, 1, "●", styles::kGreen);
  style_piece(expected, 1, "▲ 0", styles::kGreen);
  style_piece(expected, 1, "▼ 0", styles::kRed);
  style_piece(expected, 1, "─ 0", styles::kMuted);
  // With no data the whole line is gray, while the HOD line below grays its label and leaves the
  // count in the default style.
  style_piece(expected, 2, "Sectors:  no data", styles::kMuted);
  style_piece(expected, 3, "$ Leaders:  no data", styles::kMuted);
  style_piece(expected, 4, "HOD Breaks:  ", styles::kMuted);
  EXPECT_BUFFER_EQ(expected, draw(app, 50));
}

// Rows without a price still count in some figures. The 3 symbols are AAA, BBB and DDD, yet CCC is
// one of the 2 up. The unchanged figure fits 3 - 2 - 1 = 0, although DDD has no change.
TEST(Summary, EveryLineWithItsStyles) {
  App app(50);
  app.connected = false;
  add(app, RowFields{.sym = "AAA", .last = 10, .chg = 2.0, .hodc = 4, .dvol = 5e6, .sector = "Energy"});
  add(app, RowFields{.sym = "BBB", .last = 5, .chg = -3.0, .hodc = 0, .dvol = 2e6, .sector = "Utilities"});
  // Unpriced: counts as up and in its sector, but is neither priced nor a leader.
  add(app, RowFields{.sym = "CCC", .last = 0, .chg = 1.5, .hodc = 1, .dvol = 9e9, .sector = "Energy"});
  // No change: its sector does not appear.
  add(app, RowFields{.sym = "DDD", .last = 1, .chg = std::nullopt, .dvol = 999.6, .sector = "Tech"});

  // Sectors show the mean change, for Energy (2.0 + 1.5) / 2 = 1.75, and the larger move comes
  // first whatever its sign. DDD's 999.6 rounds to $1000 without moving up to K.
  Buffer expected = summary_frame(60, {
                                          "● Disconnected  │  3 symbols  │  ▲ 2  ▼ 1  ─ 0",
                                          "Sectors:  Utilities -3.0%  ·  Energy +1.8%",
                                          "$ Leaders:  AAA $5.0M  ·  BBB $2.0M  ·  DDD $1000",
                                          "HOD Breaks:  2 symbols  ·  Top: AAA 4x  CCC 1x",
                                      });
  style_piece(expected, 1, "●", styles::kRed);
  style_piece(expected, 1, "▲ 2", styles::kGreen);
  style_piece(expected, 1, "▼ 1", styles::kRed);
  style_piece(expected, 1, "─ 0", styles::kMuted);
  style_piece(expected, 2, "Sectors:  ", styles::kMuted);
  style_piece(expected, 2, "-3.0%", styles::kRed);
  style_piece(expected, 2, "+1.8%", styles::kGreen);
  style_piece(expected, 3, "$ Leaders:  ", styles::kMuted);
  for (const char* sym : {"AAA", "BBB", "DDD"}) style_piece(expected, 3, sym, styles::kLeaderSymbol);
  style_piece(expected, 4, "HOD Breaks:  ", styles::kMuted);
  style_piece(expected, 4, "AAA", styles::kHodSymbol);
  style_piece(expected, 4, " 4x", styles::kYellow);  // the blank belongs to the count
  style_piece(expected, 4, "CCC", styles::kHodSymbol);
  style_piece(expected, 4, " 1x", styles::kYellow);
  EXPECT_BUFFER_EQ(expected, draw(app, 60));
}

TEST(Summary, QuotedExampleLines) {
  App app(600);
  app.connected = true;
  int n = 0;
  // One counter serves all the filler rows, so no two share a symbol and replace each other in the
  // map.
  const auto next_sym = [&n] { return "R" + std::to_string(n++); };
  add(app, RowFields{.sym = "AAA", .last = 1, .chg = 0.5, .dvol = 12.3e6});
  add(app, RowFields{.sym = "BBB", .last = 1, .chg = 0.5, .dvol = 9.8e6});
  add(app, RowFields{.sym = "CCC", .last = 1, .chg = 0.5, .dvol = 850e3});
  add(app, RowFields{.sym = "DDD", .last = 1, .chg = 0.5, .hodc = 7, .dvol = 100});
  add(app, RowFields{.sym = "EEE", .last = 1, .chg = 0.5, .hodc = 5, .dvol = 100});
  add(app, RowFields{.sym = "FFF", .last = 1, .chg = 0.5, .hodc = 5, .dvol = 100});
  add(app, RowFields{.sym = next_sym(), .last = 1, .chg = 3.1, .sector = "Energy"});
  add(app, RowFields{.sym = next_sym(), .last = 1, .chg = -2.4, .sector = "Utilities"});
  add(app, RowFields{.sym = next_sym(), .last = 1, .chg = 1.2, .sector = "Technology"});
  // These nine raise the high-of-day count to 12 with DDD, EEE and FFF, but at 2 each they stay
  // below the top three.
  for (int i = 0; i < 9; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = -1.0, .hodc = 2});
  // So far 8 up and 10 down; fill up to 301 up, 180 down and 42 unchanged.
  for (int i = 0; i < 293; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = 0.1});
  for (int i = 0; i < 170; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = -0.1});
  for (int i = 0; i < 20; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = 0.0});
  // A priced row with no change value counts as unchanged: these 22 and the 20 zeros above make
  // 42.
  for (int i = 0; i < 22; ++i) add(app, RowFields{.sym = next_sym(), .last = 1});
  // Stops before drawing if the setup is off, as the totals below hold for exactly 301 + 180 + 42
  // rows.
  ASSERT_EQ(app.symbols.size(), 523u);

  const Buffer buf = draw(app, 80);
  // The blank that ends the expected text pins the end of the line, so a longer number or a
  // further entry would not match.
  EXPECT_THAT(row_text(buf, 1), testing::HasSubstr("│● Connected  │  523 symbols  │  ▲ 301  ▼ 180  ─ 42 "));
  EXPECT_THAT(row_text(buf, 2),
              testing::HasSubstr("│Sectors:  Energy +3.1%  ·  Utilities -2.4%  ·  Technology +1.2% "));
  EXPECT_THAT(row_text(buf, 3), testing::HasSubstr("│$ Leaders:  AAA $12.3M  ·  BBB $9.8M  ·  CCC $850K "));
  // EEE and FFF tie; their order follows the map's walk.
  EXPECT_THAT(row_text(buf, 4),
              testing::AnyOf(testing::HasSubstr("│HOD Breaks:  12 symbols  ·  Top: DDD 7x  EEE 5x  FFF 5x "),
                             testing::HasSubstr("│HOD Breaks:  12 symbols  ·  Top: DDD 7x  FFF 5x  EEE 5x ")));
}

// "Information" is 11 bytes, so the twelfth is the blank after it; with the separator that gives
// two blanks before the figure.
TEST(Summary, SectorCutAtTwelveBytes) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 1, .chg = 1.0, .sector = "Information Technology"});
  const Buffer buf = draw(app, 40);
  EXPECT_EQ(row_text(buf, 2), boxed("Sectors:  Information  +1.0%", 38));
}

// A cut after 12 bytes would fall inside the second accented letter, so that letter is dropped
// whole and 11 bytes remain.
TEST(Summary, SectorCutOnScreenNeverSplitsACharacter) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 1, .chg = -1.0, .sector = "Matières pétrole"});  // é at bytes 12-13
  const Buffer buf = draw(app, 40);
  EXPECT_EQ(row_text(buf, 2), boxed("Sectors:  Matières p -1.0%", 38));
}

// One control character becomes one replacement character, and the "[H" after the escape stays as
// ordinary text.
TEST(Summary, ControlCharactersFromTheFeedAreReplaced) {
  App app(50);
  add(app, RowFields{.sym = "A\x07", .last = 1, .chg = 1.0, .hodc = 2, .dvol = 5, .sector = "E\x1b[H"});
  const Buffer buf = draw(app, 50);
  const std::string r(term::kReplacement);
  EXPECT_EQ(row_text(buf, 2), boxed("Sectors:  E" + r + "[H +1.0%", 48));
  EXPECT_EQ(row_text(buf, 3), boxed("$ Leaders:  A" + r + " $5", 48));
  EXPECT_EQ(row_text(buf, 4), boxed("HOD Breaks:  1 symbols  ·  Top: A" + r + " 2x", 48));
}

// Ten cells remain between the borders. The expected lines are written out because summary_frame
// cannot build a box this narrow.
TEST(Summary, NarrowPanelCutsLinesAndKeepsTheBox) {
  App app(50);
  app.connected = true;
  const Buffer buf = draw(app, 12);
  EXPECT_EQ(row_text(buf, 0), "┌ marrowtip┐");
  EXPECT_EQ(row_text(buf, 1), "│● Connecte│");
  EXPECT_EQ(row_text(buf, 2), "│Sectors:  │");
  // The corner is three bytes, so six bytes reach just past the major version and the rest may
  // change freely.
  EXPECT_EQ(row_text(buf, 5).substr(0, 6), "└ v0");
}

}  // namespace
}  // namespace tickerloom::ui
