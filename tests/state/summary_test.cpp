/*
 * Exercises summarize on small hand-made maps: how it counts rows, ranks leaders and breakers, and
 * averages the change by sector. Each test fills its own SymbolMap through add_row, summarizes it
 * and checks the result, mostly as an ordered list of names. The two helpers reduce a result to
 * those names without copying any text, so the summary and its map must outlive the lists. Once
 * rows change, summarize has to run again.
 */
#include "state/summary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/app_rows.hpp"

namespace tickerloom {
namespace summary_test {

using test::add_row;
using test::RowFields;

std::vector<std::string_view> sectors(const Summary& s) {
  std::vector<std::string_view> out;
  for (const auto& m : s.sectors) out.push_back(m.sector);
  return out;
}
// A template so that leaders and breakers both fit, whatever value each is ranked by.
template <class V>
std::vector<std::string_view> syms(const std::vector<Ranked<V>>& ranked) {
  std::vector<std::string_view> out;
  for (const auto& r : ranked) out.push_back(r.sym);
  return out;
}

TEST(Summarize, CountsNeverGoNegative) {
  SymbolMap rows;
  add_row(rows, RowFields{.sym = "A", .last = 0, .chg = 1.5});
  add_row(rows, RowFields{.sym = "B", .last = 0, .chg = 1.5});
  const Summary s = summarize(rows);
  // Neither row has a price, yet both count as up, so priced - up - down would be 0 - 2 - 0. The
  // unchanged count must stop at 0.
  EXPECT_EQ(s.priced, 0u);
  EXPECT_EQ(s.up, 2u);
  EXPECT_EQ(s.down, 0u);
  EXPECT_EQ(s.unchanged, 0u);
  EXPECT_TRUE(s.leaders.empty());
}

TEST(Summarize, SectorMeansAndTheirOrder) {
  SymbolMap rows;
  add_row(rows, RowFields{.sym = "A", .last = 1, .chg = 3.0, .sector = "Up"});
  add_row(rows, RowFields{.sym = "B", .last = 1, .chg = -5.0, .sector = "Down"});
  add_row(rows, RowFields{.sym = "C", .last = 1, .chg = -3.0, .sector = "Down"});
  add_row(rows, RowFields{.sym = "D", .last = 1, .chg = std::nullopt, .sector = "Up"});     // no change: ignored
  add_row(rows, RowFields{.sym = "E", .last = 1, .chg = std::nullopt, .sector = "Ghost"});  // no sector appears
  add_row(rows, RowFields{.sym = "F", .last = 1, .chg = 0.5, .sector = "Small"});
  add_row(rows, RowFields{.sym = "G", .last = 1, .chg = 0.25, .sector = "Smaller"});
  add_row(rows, RowFields{.sym = "H", .last = 1, .chg = 9.0});  // no sector
  const Summary s = summarize(rows);
  // Ranked by distance from zero, sign ignored: Down 4, Up 3, Small 0.5. Smaller, at 0.25, comes
  // fourth and is cut.
  EXPECT_THAT(sectors(s), testing::ElementsAre("Down", "Up", "Small"));
  ASSERT_EQ(s.sectors.size(), 3u);
  EXPECT_DOUBLE_EQ(s.sectors[0].mean, -4.0);
  // 3.0 and not 1.5, because D's absent change adds nothing to the divisor either.
  EXPECT_DOUBLE_EQ(s.sectors[1].mean, 3.0);
}

// Equal values keep the order of the map's walk, whatever that is in this run.
TEST(Summarize, TiesKeepTheWalkOrder) {
  SymbolMap rows;
  for (const char* sym : {"A", "B", "C", "D", "E", "F", "G"}) {
    // Mixed signs of one size, so the sectors tie only if they are ranked by magnitude.
    const bool up = std::string_view(sym) < "D";
    add_row(rows, RowFields{.sym = sym, .last = 1, .chg = up ? 2.0 : -2.0, .hodc = 3, .dvol = 7e6,
                            .sector = std::string("S") + sym});
  }
  std::vector<std::string_view> walk;
  for (std::size_t slot = 0; slot < rows.size(); ++slot) walk.push_back(rows.sym(slot));
  const std::vector<std::string_view> first_three(walk.begin(), walk.begin() + 3);

  const Summary s = summarize(rows);
  EXPECT_EQ(syms(s.leaders), first_three);
  EXPECT_EQ(syms(s.breakers), first_three);
  std::vector<std::string_view> sector_syms;
  // Each sector holds one row and is named "S" plus its symbol, so dropping the first character
  // gives the symbol back.
  for (std::string_view sector : sectors(s)) sector_syms.push_back(sector.substr(1));
  EXPECT_EQ(sector_syms, first_three) << "+2.0 and -2.0 tie";
}

TEST(Summarize, OnlyTheFirstThreeAfterSorting) {
  SymbolMap rows;
  add_row(rows, RowFields{.sym = "H5", .last = 1, .hodc = 5, .dvol = 10});
  add_row(rows, RowFields{.sym = "H3a", .last = 1, .hodc = 3, .dvol = 40});
  add_row(rows, RowFields{.sym = "H3b", .last = 1, .hodc = 3, .dvol = 30});
  add_row(rows, RowFields{.sym = "H1", .last = 1, .hodc = 1, .dvol = 20});
  add_row(rows, RowFields{.sym = "RICH", .last = 0, .hodc = 0, .dvol = 1e12});  // unpriced: no leader
  const Summary s = summarize(rows);
  // Counted before the cut to three: the four rows with hodc above 0.
  EXPECT_EQ(s.breaker_count, 4u);
  ASSERT_EQ(s.breakers.size(), 3u);
  EXPECT_EQ(s.breakers[0].sym, "H5");
  EXPECT_THAT(std::vector<std::string_view>({s.breakers[1].sym, s.breakers[2].sym}),
              testing::UnorderedElementsAre("H3a", "H3b"));
  // By dvol 40, 30, 20. H5 was added first but has only 10, so cutting before sorting would
  // wrongly keep it and lose H1.
  EXPECT_THAT(syms(s.leaders), testing::ElementsAre("H3a", "H3b", "H1"));
}

// The sector means follow rows that change or lose their sector, and a change of zero or
// minus zero counts in its sector's mean.
TEST(Summarize, SectorsFollowTheRowsThroughUpdates) {
  SymbolMap rows;
  add_row(rows, RowFields{.sym = "A", .last = 1, .chg = 2.0, .sector = "Tech"});
  add_row(rows, RowFields{.sym = "B", .last = 1, .chg = -0.0, .sector = "Tech"});
  add_row(rows, RowFields{.sym = "C", .last = 1, .chg = 0.0, .sector = "Energy"});
  add_row(rows, RowFields{.sym = "D", .last = 1, .chg = -4.0, .sector = "Energy"});
  Summary s = summarize(rows);
  ASSERT_THAT(sectors(s), testing::ElementsAre("Energy", "Tech"));
  // (0 - 4) / 2 = -2; leaving out C's zero would give -4.
  EXPECT_DOUBLE_EQ(s.sectors[0].mean, -2.0);
  EXPECT_DOUBLE_EQ(s.sectors[1].mean, 1.0);

  add_row(rows, RowFields{.sym = "D", .last = 1, .chg = -4.0, .sector = "Mining"});  // moves
  add_row(rows, RowFields{.sym = "A", .last = 1, .chg = 2.0});                       // loses its sector
  s = summarize(rows);
  // Mining has -4. Tech and Energy tie at zero, and Tech's remaining row B is walked before
  // Energy's C.
  EXPECT_THAT(sectors(s), testing::ElementsAre("Mining", "Tech", "Energy"));  // ties in walk order
  EXPECT_DOUBLE_EQ(s.sectors[1].mean, 0.0);
  EXPECT_DOUBLE_EQ(s.sectors[2].mean, 0.0);
}

// A NaN ranks as 0, so the sorts stay consistent; nothing fails.
TEST(Summarize, NotANumberRanksAsZero) {
  // Every < against a NaN is false, so unconverted it would seem equal to all values at once,
  // which breaks the strict weak ordering that sorting needs.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  SymbolMap rows;
  add_row(rows, RowFields{.sym = "BIG", .last = 1, .chg = 1.0, .dvol = 5, .sector = "One"});
  add_row(rows, RowFields{.sym = "NAN", .last = 1, .chg = nan, .dvol = nan, .sector = "Nan"});
  add_row(rows, RowFields{.sym = "NEG", .last = 1, .chg = -0.5, .dvol = -1, .sector = "Half"});
  add_row(rows, RowFields{.sym = "MID", .last = 1, .dvol = 3});
  const Summary s = summarize(rows);
  // By dvol 5, 3, then the NaN as 0, which still beats NEG's -1.
  EXPECT_THAT(syms(s.leaders), testing::ElementsAre("BIG", "MID", "NAN"));
  EXPECT_THAT(sectors(s), testing::ElementsAre("One", "Half", "Nan"));
  // The sector's mean takes the change as sent, not as the 0 it ranks as.
  EXPECT_TRUE(std::isnan(s.sectors[2].mean));
}

}  // namespace summary_test
}  // namespace tickerloom
