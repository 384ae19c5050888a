#include "ui/summary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
  const std::string title = " v" + version_text() + " ";
  std::string top = "┌ marrowtip Scanner ";
  for (std::size_t i = 21; i < width; ++i) top += "─";
  top += "┐";
  std::string bottom = "└";
  for (std::size_t i = 2 + title.size(); i < width; ++i) bottom += "─";
  bottom += title + "┘";
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    std::string row = "│" + line;
    const std::size_t w = term::display_width(line);
    if (w < width - 2) row.append(width - 2 - w, ' ');
    rows.push_back(row + "│");
  }
  Buffer expected = Buffer::with_lines({top, rows[0], rows[1], rows[2], rows[3], bottom});
  style_piece(expected, 5, title, styles::kMuted);
  return expected;
}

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
  style_piece(expected, 2, "Sectors:  no data", styles::kMuted);
  style_piece(expected, 3, "$ Leaders:  no data", styles::kMuted);
  style_piece(expected, 4, "HOD Breaks:  ", styles::kMuted);
  EXPECT_BUFFER_EQ(expected, draw(app, 50));
}

TEST(Summary, EveryLineWithItsStyles) {
  App app(50);
  app.connected = false;
  add(app, RowFields{.sym = "AAA", .last = 10, .chg = 2.0, .hodc = 4, .dvol = 5e6, .sector = "Energy"});
  add(app, RowFields{.sym = "BBB", .last = 5, .chg = -3.0, .hodc = 0, .dvol = 2e6, .sector = "Utilities"});
  // Unpriced: counts as up and in its sector, but is neither priced nor a leader.
  add(app, RowFields{.sym = "CCC", .last = 0, .chg = 1.5, .hodc = 1, .dvol = 9e9, .sector = "Energy"});
  // No change: its sector does not appear.
  add(app, RowFields{.sym = "DDD", .last = 1, .chg = std::nullopt, .dvol = 999.6, .sector = "Tech"});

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
  for (int i = 0; i < 9; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = -1.0, .hodc = 2});
  // So far 8 up and 10 down; fill up to 301 up, 180 down and 42 unchanged.
  for (int i = 0; i < 293; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = 0.1});
  for (int i = 0; i < 170; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = -0.1});
  for (int i = 0; i < 20; ++i) add(app, RowFields{.sym = next_sym(), .last = 1, .chg = 0.0});
  for (int i = 0; i < 22; ++i) add(app, RowFields{.sym = next_sym(), .last = 1});
  ASSERT_EQ(app.symbols.size(), 523u);

  const Buffer buf = draw(app, 80);
  EXPECT_THAT(row_text(buf, 1), testing::HasSubstr("│● Connected  │  523 symbols  │  ▲ 301  ▼ 180  ─ 42 "));
  EXPECT_THAT(row_text(buf, 2),
              testing::HasSubstr("│Sectors:  Energy +3.1%  ·  Utilities -2.4%  ·  Technology +1.2% "));
  EXPECT_THAT(row_text(buf, 3), testing::HasSubstr("│$ Leaders:  AAA $12.3M  ·  BBB $9.8M  ·  CCC $850K "));
  // EEE and FFF tie; their order follows the map's walk.
  EXPECT_THAT(row_text(buf, 4),
              testing::AnyOf(testing::HasSubstr("│HOD Breaks:  12 symbols  ·  Top: DDD 7x  EEE 5x  FFF 5x "),
                             testing::HasSubstr("│HOD Breaks:  12 symbols  ·  Top: DDD 7x  FFF 5x  EEE 5x ")));
}

std::vector<std::string_view> sectors(const Summary& s) {
  std::vector<std::string_view> out;
  for (const auto& m : s.sectors) out.push_back(m.sector);
  return out;
}
template <class V>
std::vector<std::string_view> syms(const std::vector<Ranked<V>>& ranked) {
  std::vector<std::string_view> out;
  for (const auto& r : ranked) out.push_back(r.sym);
  return out;
}

TEST(Summary, CountsNeverGoNegative) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 0, .chg = 1.5});
  add(app, RowFields{.sym = "B", .last = 0, .chg = 1.5});
  const Summary s = summarize(app);
  EXPECT_EQ(s.priced, 0u);
  EXPECT_EQ(s.up, 2u);
  EXPECT_EQ(s.down, 0u);
  EXPECT_EQ(s.unchanged, 0u);
  EXPECT_TRUE(s.leaders.empty());
}

TEST(Summary, SectorMeansAndTheirOrder) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 1, .chg = 3.0, .sector = "Up"});
  add(app, RowFields{.sym = "B", .last = 1, .chg = -5.0, .sector = "Down"});
  add(app, RowFields{.sym = "C", .last = 1, .chg = -3.0, .sector = "Down"});
  add(app, RowFields{.sym = "D", .last = 1, .chg = std::nullopt, .sector = "Up"});     // no change: ignored
  add(app, RowFields{.sym = "E", .last = 1, .chg = std::nullopt, .sector = "Ghost"});  // no sector appears
  add(app, RowFields{.sym = "F", .last = 1, .chg = 0.5, .sector = "Small"});
  add(app, RowFields{.sym = "G", .last = 1, .chg = 0.25, .sector = "Smaller"});
  add(app, RowFields{.sym = "H", .last = 1, .chg = 9.0});  // no sector
  const Summary s = summarize(app);
  EXPECT_THAT(sectors(s), testing::ElementsAre("Down", "Up", "Small"));
  ASSERT_EQ(s.sectors.size(), 3u);
  EXPECT_DOUBLE_EQ(s.sectors[0].mean, -4.0);
  EXPECT_DOUBLE_EQ(s.sectors[1].mean, 3.0);
}

// Equal values keep the order of the map's walk, whatever that is in this run.
TEST(Summary, TiesKeepTheWalkOrder) {
  App app(50);
  for (const char* sym : {"A", "B", "C", "D", "E", "F", "G"}) {
    const bool up = std::string_view(sym) < "D";
    add(app,
        RowFields{
            .sym = sym, .last = 1, .chg = up ? 2.0 : -2.0, .hodc = 3, .dvol = 7e6, .sector = std::string("S") + sym});
  }
  std::vector<std::string_view> walk;
  for (const auto& entry : app.symbols) walk.push_back(entry.first);
  const std::vector<std::string_view> first_three(walk.begin(), walk.begin() + 3);

  const Summary s = summarize(app);
  EXPECT_EQ(syms(s.leaders), first_three);
  EXPECT_EQ(syms(s.breakers), first_three);
  std::vector<std::string_view> sector_syms;
  for (std::string_view sector : sectors(s)) sector_syms.push_back(sector.substr(1));
  EXPECT_EQ(sector_syms, first_three) << "+2.0 and -2.0 tie";
}

TEST(Summary, OnlyTheFirstThreeAfterSorting) {
  App app(50);
  add(app, RowFields{.sym = "H5", .last = 1, .hodc = 5, .dvol = 10});
  add(app, RowFields{.sym = "H3a", .last = 1, .hodc = 3, .dvol = 40});
  add(app, RowFields{.sym = "H3b", .last = 1, .hodc = 3, .dvol = 30});
  add(app, RowFields{.sym = "H1", .last = 1, .hodc = 1, .dvol = 20});
  add(app, RowFields{.sym = "RICH", .last = 0, .hodc = 0, .dvol = 1e12});  // unpriced: no leader
  const Summary s = summarize(app);
  EXPECT_EQ(s.breaker_count, 4u);
  ASSERT_EQ(s.breakers.size(), 3u);
  EXPECT_EQ(s.breakers[0].sym, "H5");
  EXPECT_THAT(std::vector<std::string_view>({s.breakers[1].sym, s.breakers[2].sym}),
              testing::UnorderedElementsAre("H3a", "H3b"));
  EXPECT_THAT(syms(s.leaders), testing::ElementsAre("H3a", "H3b", "H1"));
}

// The sector means follow rows that change or lose their sector, and a change of zero or
// minus zero counts in its sector's mean.
TEST(Summary, SectorsFollowTheRowsThroughUpdates) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 1, .chg = 2.0, .sector = "Tech"});
  add(app, RowFields{.sym = "B", .last = 1, .chg = -0.0, .sector = "Tech"});
  add(app, RowFields{.sym = "C", .last = 1, .chg = 0.0, .sector = "Energy"});
  add(app, RowFields{.sym = "D", .last = 1, .chg = -4.0, .sector = "Energy"});
  Summary s = summarize(app);
  ASSERT_THAT(sectors(s), testing::ElementsAre("Energy", "Tech"));
  EXPECT_DOUBLE_EQ(s.sectors[0].mean, -2.0);
  EXPECT_DOUBLE_EQ(s.sectors[1].mean, 1.0);

  add(app, RowFields{.sym = "D", .last = 1, .chg = -4.0, .sector = "Mining"});  // moves
  add(app, RowFields{.sym = "A", .last = 1, .chg = 2.0});                       // loses its sector
  s = summarize(app);
  EXPECT_THAT(sectors(s), testing::ElementsAre("Mining", "Tech", "Energy"));  // ties in walk order
  EXPECT_DOUBLE_EQ(s.sectors[1].mean, 0.0);
  EXPECT_DOUBLE_EQ(s.sectors[2].mean, 0.0);
}

// A NaN ranks as 0, so the sorts stay consistent; nothing fails.
TEST(Summary, NotANumberRanksAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  App app(50);
  add(app, RowFields{.sym = "BIG", .last = 1, .chg = 1.0, .dvol = 5, .sector = "One"});
  add(app, RowFields{.sym = "NAN", .last = 1, .chg = nan, .dvol = nan, .sector = "Nan"});
  add(app, RowFields{.sym = "NEG", .last = 1, .chg = -0.5, .dvol = -1, .sector = "Half"});
  add(app, RowFields{.sym = "MID", .last = 1, .dvol = 3});
  const Summary s = summarize(app);
  EXPECT_THAT(syms(s.leaders), testing::ElementsAre("BIG", "MID", "NAN"));
  EXPECT_THAT(sectors(s), testing::ElementsAre("One", "Half", "Nan"));
  // The sector's mean takes the change as sent, not as the 0 it ranks as.
  EXPECT_TRUE(std::isnan(s.sectors[2].mean));
}

TEST(Summary, SectorCutAtTwelveBytes) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 1, .chg = 1.0, .sector = "Information Technology"});
  const Buffer buf = draw(app, 40);
  EXPECT_EQ(row_text(buf, 2), boxed("Sectors:  Information  +1.0%", 38));
}

TEST(Summary, SectorCutOnScreenNeverSplitsACharacter) {
  App app(50);
  add(app, RowFields{.sym = "A", .last = 1, .chg = -1.0, .sector = "Matières pétrole"});  // é at bytes 12-13
  const Buffer buf = draw(app, 40);
  EXPECT_EQ(row_text(buf, 2), boxed("Sectors:  Matières p -1.0%", 38));
}

TEST(Summary, ControlCharactersFromTheFeedAreReplaced) {
  App app(50);
  add(app, RowFields{.sym = "A\x07", .last = 1, .chg = 1.0, .hodc = 2, .dvol = 5, .sector = "E\x1b[H"});
  const Buffer buf = draw(app, 50);
  const std::string r(term::kReplacement);
  EXPECT_EQ(row_text(buf, 2), boxed("Sectors:  E" + r + "[H +1.0%", 48));
  EXPECT_EQ(row_text(buf, 3), boxed("$ Leaders:  A" + r + " $5", 48));
  EXPECT_EQ(row_text(buf, 4), boxed("HOD Breaks:  1 symbols  ·  Top: A" + r + " 2x", 48));
}

TEST(Summary, NarrowPanelCutsLinesAndKeepsTheBox) {
  App app(50);
  app.connected = true;
  const Buffer buf = draw(app, 12);
  EXPECT_EQ(row_text(buf, 0), "┌ marrowtip┐");
  EXPECT_EQ(row_text(buf, 1), "│● Connecte│");
  EXPECT_EQ(row_text(buf, 2), "│Sectors:  │");
  EXPECT_EQ(row_text(buf, 5).substr(0, 6), "└ v0");
}

}  // namespace
}  // namespace tickerloom::ui
