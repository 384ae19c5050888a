// The detail overlay: a box centred over the table panel with the symbol's name, sector, figures
// in the table's formats, places in the eight views, price line and new highs; the last values
// of a symbol that left the feed; cut to a narrow panel.

#include "ui/detail.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "common/local_time.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "ui/overlay.hpp"
#include "ui/scanner_table.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace detail_test {

using namespace std::chrono_literals;
using term::Buffer;
using term::Rect;

const WallTime kT0 = WallTime{} + std::chrono::hours(24 * 20000) + 9h + 30min;

SymbolRow alpha() {
  SymbolRow r;
  r.sym = "ALPH";
  r.name = "Alpha Widgets Inc";
  r.sector = "Technology";
  r.last = 12.34;
  r.chg = 3.46;
  r.vol = 1234567;
  r.rvol = 2.5;
  r.float_shares = 45600000;
  r.hod = 12.5;
  r.hodc = 3;
  r.dvol = 15234000;
  r.mcap = 1.76e9;
  r.tc = 4321;
  r.vpm = 2500;
  return r;
}

// ALPH with two others: second by volume, gainers, gaps (a tie at no gap, met first), active
// and volume per minute; first by HOD# and symbol; not a loser. Prices 10, 11, 12.34 seen at
// 0 s, 1 s and 65 s, new highs at 1 s and 65 s.
void fill_market(App& app) {
  SymbolRow a = alpha();
  SymbolRow b;
  b.sym = "BETA";
  b.last = 5;
  b.chg = -1;
  b.vol = 9000000;
  b.gap = 2;
  b.tc = 10;
  b.vpm = 100;
  SymbolRow g;
  g.sym = "GAMA";
  g.last = 7;
  g.chg = 5;
  g.vol = 100;
  g.hodc = 1;
  g.tc = 5000;
  g.vpm = 9000;
  app.symbols.update_rows(std::vector<SymbolRow>{a, b, g});
  SymbolRow seen = a;
  const std::tuple<double, std::uint32_t, std::chrono::seconds> seen_at[] = {{10.0, 1, 0s}, {11.0, 2, 1s}, {12.34, 3, 65s}};
  for (const auto& [price, hodc, at] : seen_at) {
    seen.last = price;
    seen.hodc = hodc;
    const SymbolId id = app.symbols.id_of(seen.sym).value();
    app.history.record(std::span(&seen, 1), std::span(&id, 1), kT0 + at, true);
  }
}

// One line inside the detail box: the text padded to the box's 56 cells.
std::string boxed(const std::string& text) { return "│ " + pad_to(text, kDetailText) + " │"; }

// The text of line y from column x for width cells.
std::string cells(const Buffer& buf, std::uint16_t x, std::uint16_t y, std::uint16_t width) {
  std::string out;
  for (std::uint16_t i = 0; i < width; ++i) out += buf.cell(static_cast<std::uint16_t>(x + i), y).symbol;
  return out;
}

// The text of each line of the detail at the box's 56 cells.
std::vector<std::string> detail_texts(const App& app) {
  std::vector<std::string> texts;
  for (const term::Line& line : detail_lines(app, 56)) {
    std::string t;
    for (const term::Span& span : line.spans) t += span.content;
    texts.push_back(t);
  }
  return texts;
}

// Lines as one text, each ended by a newline.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Detail, ShowsEverythingTheFeedSaysCentredOverTheTablePanel) {
  App app(50);
  fill_market(app);
  open_detail(app, "ALPH");
  toggle_watch(app, "ALPH");
  const Rect panel{0, 6, 100, 24};
  Buffer buf = Buffer::empty(Rect{0, 0, 100, 30});
  render_detail(app, panel, buf);

  const std::vector<std::string> expected = {
      "┌ ALPH " + repeat("─", 43) + " watched ┐",
      boxed("Alpha Widgets Inc"),
      boxed("Technology"),
      boxed(""),
      boxed("Last       12.34  Chg%       +3.5%  Gap%           -"),
      boxed("HOD        12.50  HOD#           3  Vol         1.2M"),
      boxed("RVol        2.5x  $Vol      $15.2M  VPM           2K"),
      boxed("Trades        4K  Float      45.6M  Mkt cap    $1.8B"),
      boxed(""),
      boxed("Volume #2 · Gainers #2 · Losers - · Gaps #2 · Active #2"),
      boxed("HOD #1 · Vol/Min #2 · All #1"),
      boxed(""),
      boxed(repeat("▁", 19) + repeat("▄", 19) + repeat("█", 18)),
      boxed("low 10.00  high 12.34  3 prices over 1m 5s"),
      boxed("HOD breaks  " + local_time_text(kT0 + 65s) + "  " + local_time_text(kT0 + 1s)),
      "└" + repeat("─", 10) + " ↑↓ k j: move  w: watch  Enter, Esc or q: close ┘",
  };
  // 16 lines in a panel of 24: 4 above; 60 cells in 100: 20 to the left.
  const auto top = static_cast<std::uint16_t>(6 + 4);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells(buf, 20, static_cast<std::uint16_t>(top + i), 60), expected[i]);
  }
  EXPECT_EQ(cells(buf, 0, top, 20), repeat(" ", 20));
  // The table's colours: a rise green, a high relative volume cyan, an absent figure gray; a
  // rising price line green.
  const auto at = [&](int x, int y) { return buf.cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)); };
  EXPECT_EQ(at(20 + 2 + 18 + 12, top + 4).fg, term::colors::green);   // "+3.5%"
  EXPECT_EQ(at(20 + 2 + 36 + 15, top + 4).fg, term::colors::dark_gray);  // Gap% "-"
  EXPECT_EQ(at(20 + 2 + 12, top + 6).fg, term::colors::cyan);         // "2.5x"
  EXPECT_EQ(at(20 + 2, top + 12).fg, term::colors::green);
}

// The value of the figure labelled label in the detail's lines, without its blanks; "" when no
// line has it.
std::string figure(const std::vector<std::string>& texts, const std::string& label) {
  for (const std::string& text : texts) {
    // Figures stand 18 cells apart: an 8-cell label, its 8-cell value and two blanks.
    for (std::size_t at = 0; at + 16 <= text.size(); at += 18) {
      if (text.substr(at, 8) != pad_to(label, 8)) continue;
      const std::string value = text.substr(at + 8, 8);
      return value.substr(value.find_first_not_of(' '));
    }
  }
  return "";
}

// The text of a table cell, without its blanks.
std::string cell_text(const term::Line& cell) {
  std::string text;
  for (const term::Span& span : cell.spans) text += span.content;
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TEST(Detail, EachFigureReadsAsTheTableCellOfItsKindLargerUnitsIncluded) {
  // Numbers whose own format takes more cells than the table's column: the table shows them in
  // fewer decimals or a larger unit, and so does the detail.
  SymbolRow big = alpha();
  big.last = 12345.678;
  big.chg = 1234.56;
  big.gap = -1234.56;
  big.hod = 23456.789;
  big.hodc = 1234567;
  big.vol = 12'345'678'901;
  big.rvol = 12345.6;
  big.dvol = 1.2345e9;
  big.vpm = 1'234'567'890;
  big.tc = 98'765'432'109;
  big.float_shares = 15'340'300'000;
  big.mcap = 1.76e9;
  App app(50);
  app.symbols.update_rows(std::vector<SymbolRow>{big});
  open_detail(app, "ALPH");
  const std::vector<std::string> texts = detail_texts(app);
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[3], "Last     12345.7  Chg%      +1235%  Gap%      -1235%");
  EXPECT_EQ(texts[4], "HOD      23456.8  HOD#        1.2M  Vol        12.3B");
  EXPECT_EQ(texts[5], "RVol      12346x  $Vol       $1.2B  VPM         1.2B");
  EXPECT_EQ(texts[6], "Trades     98.8B  Float      15.3B  Mkt cap    $1.8B");

  // Figure by figure, the cell the table draws for the same row.
  const term::Row row = format_symbol_row(big, term::Style());
  const char* labels[] = {"Sym", "Last", "Chg%", "Vol", "RVol", "Gap%", "HOD", "HOD#", "$Vol", "VPM"};
  ASSERT_EQ(row.cells.size(), std::size(labels));
  for (std::size_t i = 1; i < row.cells.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(figure(texts, labels[i]), cell_text(row.cells[i]));
  }

  // The same for a symbol only in the after-hours list.
  App late(50);
  const AhRow ah{.sym = "LATE", .name = std::nullopt, .last = 12345.678, .prev = 1, .chg = -1234.56,
                 .vol = 12'345'678'901, .dvol = 1.2345e9};
  late.ah_rows = {ah};
  open_detail(late, "LATE");
  const std::vector<std::string> ah_texts = detail_texts(late);
  const term::Row ah_row = format_ah_row(ah, term::Style());
  const char* ah_labels[] = {"Sym", "Last", "Chg%", "Prev", "Vol", "$Vol"};
  ASSERT_EQ(ah_row.cells.size(), std::size(ah_labels));
  for (std::size_t i : {1u, 2u, 4u, 5u}) {
    SCOPED_TRACE(ah_labels[i]);
    EXPECT_EQ(figure(ah_texts, ah_labels[i]), cell_text(ah_row.cells[i]));
  }
}

TEST(Detail, ASymbolThatLeftShowsItsLastValuesAndOneNeverSeenShowsDashes) {
  App app(50);
  fill_market(app);
  open_detail(app, "ALPH");
  WsMessage snapshot;
  snapshot.kind = MessageKind::Snapshot;
  snapshot.symbol_rows = {app.symbols.find("BETA").value()};
  snapshot.symbol_count = 1;
  apply_message(app, snapshot);

  const std::string text = joined(detail_texts(app));
  EXPECT_NE(text.find("Technology\nno longer in the feed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Last       12.34  Chg%       +3.5%"), std::string::npos) << text;
  EXPECT_NE(text.find("Volume - · Gainers - · Losers - · Gaps - · Active -"), std::string::npos) << text;
  EXPECT_NE(text.find("low 10.00  high 12.34"), std::string::npos) << text;

  open_detail(app, "NEVER");
  const std::vector<std::string> texts = detail_texts(app);
  ASSERT_GE(texts.size(), 14u);
  EXPECT_EQ(texts[0], pad_to("-", 56));
  EXPECT_EQ(texts[2], "not in the feed");
  EXPECT_EQ(texts[4], "Last           -  Chg%           -  Gap%           -");
  EXPECT_EQ(texts[7], "Trades         -  Float          -  Mkt cap        -");
  EXPECT_EQ(texts[texts.size() - 2], "No prices seen yet.");
  EXPECT_EQ(texts.back(), "HOD breaks  none seen");
}

TEST(Detail, ASymbolOnlyInTheAfterHoursListShowsTheFiguresThatListGives) {
  App app(50);
  fill_market(app);
  app.ah_rows = {AhRow{.sym = "LATE", .name = "Late Corp", .last = 5.25, .prev = 4.2, .chg = 25.0, .vol = 1'234'567,
                       .dvol = 6.5e6},
                 AhRow{.sym = "ALPH", .name = std::nullopt, .last = 99.0, .prev = 1, .chg = 1, .vol = 1, .dvol = 1}};
  open_detail(app, "LATE");
  const std::vector<std::string> texts = detail_texts(app);
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0], pad_to("Late Corp", 56));
  EXPECT_EQ(texts[2], "only in the after-hours list");
  EXPECT_EQ(texts[4], "Last        5.25  Chg%      +25.0%  Gap%           -");
  EXPECT_EQ(texts[5], "HOD            -  HOD#           -  Vol         1.2M");
  EXPECT_EQ(texts[6], "RVol           -  $Vol       $6.5M  VPM            -");
  EXPECT_EQ(texts[7], "Trades         -  Float          -  Mkt cap        -");

  // A symbol with a row of its own shows that row, whatever the after-hours list says.
  open_detail(app, "ALPH");
  const std::string text = joined(detail_texts(app));
  EXPECT_NE(text.find("Last       12.34"), std::string::npos) << text;
  EXPECT_EQ(text.find("after-hours"), std::string::npos) << text;
}

TEST(Detail, ANarrowPanelGetsANarrowerPriceLineAndCutsTheRest) {
  App app(50);
  fill_market(app);
  open_detail(app, "ALPH");
  const Rect panel{0, 4, 40, 16};
  Buffer buf = Buffer::empty(Rect{0, 0, 40, 20});
  render_detail(app, panel, buf);
  // 36 cells of text: the places take three lines, and the box (17 lines) is cut to the
  // panel's 16, leaving out the last line.
  EXPECT_EQ(cells(buf, 0, 4, 40), "┌ ALPH " + repeat("─", 32) + "┐");
  EXPECT_EQ(cells(buf, 0, 8, 40), "│ Last       12.34  Chg%       +3.5%   │");
  EXPECT_EQ(cells(buf, 0, 13, 40), "│ Volume #2 · Gainers #2 · Losers -    │");
  EXPECT_EQ(cells(buf, 0, 14, 40), "│ Gaps #2 · Active #2 · HOD #1         │");
  EXPECT_EQ(cells(buf, 0, 15, 40), "│ Vol/Min #2 · All #1                  │");
  EXPECT_EQ(cells(buf, 0, 17, 40), "│ " + repeat("▁", 12) + repeat("▄", 12) + repeat("█", 12) + " │");
  EXPECT_TRUE(cells(buf, 0, 18, 40).starts_with("│ low 10.00  high 12.34  3 prices")) << cells(buf, 0, 18, 40);
  // The keys on the bottom border do not fit: they are cut at the right.
  EXPECT_TRUE(cells(buf, 0, 19, 40).starts_with("└ ↑↓ k j: move  w: watch  Enter, Esc or")) << cells(buf, 0, 19, 40);
  // Nothing above the panel.
  for (std::uint16_t y = 0; y < 4; ++y) EXPECT_EQ(cells(buf, 0, y, 40), repeat(" ", 40)) << y;
}

TEST(Detail, DrawnByTheScreenOnlyWhileOpen) {
  auto shared = make_shared_state(50);
  fill_market(shared->app);
  Buffer closed = Buffer::empty(Rect{0, 0, 100, 30});
  render_screen(*shared, closed, SteadyTime{});
  open_detail(shared->app, "ALPH");
  Buffer open = Buffer::empty(Rect{0, 0, 100, 30});
  render_screen(*shared, open, SteadyTime{});
  std::string closed_text;
  std::string open_text;
  for (std::uint16_t y = 0; y < 30; ++y) {
    closed_text += test::row_text(closed, y) + "\n";
    open_text += test::row_text(open, y) + "\n";
  }
  EXPECT_EQ(closed_text.find("┌ ALPH "), std::string::npos);
  EXPECT_NE(open_text.find("┌ ALPH "), std::string::npos);
  // The summary panel stays as it was.
  for (std::uint16_t y = 0; y < 6; ++y) EXPECT_EQ(test::row_text(open, y), test::row_text(closed, y)) << y;
}

}  // namespace
}  // namespace tickerloom::ui
