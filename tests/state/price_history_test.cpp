// The price history: a point per price change, the last kHistoryPrices kept oldest first, new
// highs dated only when an update raises the count, the moments to a tenth of a second; and
// apply_ws_message records what it applies.

#include "state/price_history.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/app.hpp"
#include "state/parse.hpp"

namespace tickerloom {
namespace price_history_test {

using namespace std::chrono_literals;

const WallTime kT0 = WallTime{} + std::chrono::hours(24 * 20000);

SymbolRow row(const std::string& sym, double last, std::uint32_t hodc = 0) {
  SymbolRow r;
  r.sym = sym;
  r.last = last;
  r.hodc = hodc;
  return r;
}

// A history with the symbol table that numbers its rows, looked up by symbol.
struct History {
  std::optional<SymbolHistory> find(const std::string& sym) const {
    const std::optional<SymbolId> id = table.find(sym);
    return id ? history.find(*id) : std::nullopt;
  }
  std::size_t size() const { return history.size(); }

  SymbolTable table;
  PriceHistory history;
};

std::vector<float> prices_of(const History& h, const std::string& sym) {
  std::vector<float> out;
  if (const auto found = h.find(sym)) {
    for (const PricePoint& p : found->prices) out.push_back(p.price);
  }
  return out;
}

std::vector<float> prices_of(const App& app, const std::string& sym) {
  std::vector<float> out;
  if (const std::optional<SymbolId> id = app.symbols.id_of(sym)) {
    if (const auto found = app.history.find(*id)) {
      for (const PricePoint& p : found->prices) out.push_back(p.price);
    }
  }
  return out;
}

void record(History& h, std::vector<SymbolRow> rows, WallTime at, bool dated_highs = true) {
  std::vector<SymbolId> ids;
  for (const SymbolRow& r : rows) ids.push_back(h.table.add(r.sym));
  h.history.record(rows, ids, at, dated_highs);
}

TEST(PriceHistory, APointPerPriceChangeOnlyAndNoneForPricesAtOrBelowZero) {
  History h;
  EXPECT_FALSE(h.find("AAA"));
  record(h, {row("AAA", 10.0), row("BBB", 0.0)}, kT0);
  record(h, {row("AAA", 10.0)}, kT0 + 1s);  // unchanged: no point
  record(h, {row("AAA", 10.5), row("BBB", -1.0)}, kT0 + 2s);
  record(h, {row("AAA", std::nan("")), row("BBB", 3.0)}, kT0 + 3s);
  record(h, {row("AAA", 10.0)}, kT0 + 4s);  // back to an earlier price: a change
  EXPECT_EQ(prices_of(h, "AAA"), (std::vector<float>{10.0F, 10.5F, 10.0F}));
  EXPECT_EQ(prices_of(h, "BBB"), (std::vector<float>{3.0F}));
  // A symbol seen only without a price has a history without prices.
  record(h, {row("CCC", 0.0)}, kT0 + 5s);
  ASSERT_TRUE(h.find("CCC"));
  EXPECT_TRUE(h.find("CCC")->prices.empty());
  EXPECT_EQ(h.size(), 3u);
  // The moments of the points: the first, the change at 2 s, the return at 4 s.
  const auto aaa = h.find("AAA");
  ASSERT_TRUE(aaa);
  EXPECT_EQ(aaa->prices[0].at, kT0);
  EXPECT_EQ(aaa->prices[1].at, kT0 + 2s);
  EXPECT_EQ(aaa->prices[2].at, kT0 + 4s);
}

TEST(PriceHistory, KeepsTheLastPricesOldestFirstToATenthOfASecond) {
  History h;
  const std::size_t n = kHistoryPrices + 5;
  for (std::size_t i = 0; i < n; ++i) {
    // 250 ms apart: kept as 200, 500, 700, 1000 ms ... (whole tenths, cut)
    record(h, {row("AAA", 1.0 + static_cast<double>(i))}, kT0 + 250ms * static_cast<int>(i));
  }
  const auto found = h.find("AAA");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->prices.size(), kHistoryPrices);
  for (std::size_t k = 0; k < kHistoryPrices; ++k) {
    const std::size_t i = n - kHistoryPrices + k;
    SCOPED_TRACE(i);
    EXPECT_EQ(found->prices[k].price, static_cast<float>(1.0 + static_cast<double>(i)));
    const auto ms = static_cast<long>(250 * i);
    EXPECT_EQ(found->prices[k].at, kT0 + std::chrono::milliseconds(ms - ms % 100));
  }
}

TEST(PriceHistory, NewHighsAreDatedWhenAnUpdateRaisesTheCountNewestFirst) {
  History h;
  record(h, {row("AAA", 10.0, 4)}, kT0);            // the first sighting sets the count
  record(h, {row("AAA", 10.1, 4)}, kT0 + 1s);       // same count
  record(h, {row("AAA", 10.2, 6)}, kT0 + 2s);       // a rise by two: one moment
  record(h, {row("AAA", 10.3, 2)}, kT0 + 3s);       // a lower count (a new day) is taken over
  record(h, {row("AAA", 10.4, 3)}, kT0 + 4s);       // and rises from there
  record(h, {row("AAA", 10.5, 9)}, kT0 + 5s, false);  // a snapshot: taken over, not dated
  record(h, {row("AAA", 10.6, 10)}, kT0 + 6s);
  record(h, {row("AAA", 10.6, 11)}, kT0 + 7s);      // dated even when the price stays
  const auto found = h.find("AAA");
  ASSERT_TRUE(found);
  static_assert(kHistoryHighs == 3);
  EXPECT_EQ(found->highs, (std::vector<WallTime>{kT0 + 7s, kT0 + 6s, kT0 + 4s}));
}

TEST(PriceHistory, ASymbolsFirstPriceSurvivesWhateverComesSecond) {
  // A symbol's one price is kept apart until a second price or a first new high needs room
  // for more; either way the first price keeps its moment.
  History h;
  record(h, {row("PRICE", 10.0, 1), row("HIGH", 20.0, 1), row("LATE", 0.0, 1)}, kT0);
  record(h, {row("PRICE", 11.0, 1), row("HIGH", 20.0, 2), row("LATE", 0.0, 2)}, kT0 + 1s);
  record(h, {row("LATE", 30.0, 2)}, kT0 + 2s);
  record(h, {row("LATE", 31.0, 2)}, kT0 + 3s);

  const auto price = h.find("PRICE");
  ASSERT_TRUE(price);
  EXPECT_EQ(price->prices, (std::vector<PricePoint>{{10.0F, kT0}, {11.0F, kT0 + 1s}}));
  EXPECT_TRUE(price->highs.empty());
  const auto high = h.find("HIGH");
  ASSERT_TRUE(high);
  EXPECT_EQ(high->prices, (std::vector<PricePoint>{{20.0F, kT0}}));
  EXPECT_EQ(high->highs, (std::vector<WallTime>{kT0 + 1s}));
  // A high before any price: the ring's first price comes later.
  const auto late = h.find("LATE");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->prices, (std::vector<PricePoint>{{30.0F, kT0 + 2s}, {31.0F, kT0 + 3s}}));
  EXPECT_EQ(late->highs, (std::vector<WallTime>{kT0 + 1s}));
}

TEST(PriceHistory, AClockSetBackCountsAsTheFirstMomentAndHugePricesStayFinite) {
  History h;
  record(h, {row("AAA", 1.0)}, kT0);
  record(h, {row("AAA", 2.0)}, kT0 - 1h);
  record(h, {row("AAA", 1e300)}, kT0 + 1s);
  const auto found = h.find("AAA");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->prices.size(), 3u);
  EXPECT_EQ(found->prices[1].at, kT0);
  EXPECT_EQ(found->prices[2].price, std::numeric_limits<float>::max());
}

TEST(PriceHistory, SymbolsThatShareTheirFirstEightBytesOrDifferOnlyByANulByteStayApart) {
  History h;
  const std::string with_nul("AB\0", 3);
  const std::vector<std::string> syms = {"LONGSYMBOL1", "LONGSYMBOL2", "LONGSYMB", "AB", with_nul, "ABCDEFGH"};
  std::vector<SymbolRow> rows;
  for (std::size_t i = 0; i < syms.size(); ++i) rows.push_back(row(syms[i], 1.0 + static_cast<double>(i)));
  record(h, rows, kT0);
  EXPECT_EQ(h.size(), syms.size());
  for (std::size_t i = 0; i < syms.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(prices_of(h, syms[i]), (std::vector<float>{1.0F + static_cast<float>(i)}));
  }
  EXPECT_FALSE(h.find("LONGSYMBOL3"));
  EXPECT_FALSE(h.find("A"));
}

TEST(PriceHistory, NewSymbolsThatGrowTheStorageOneByOneKeepTheirOwnPrices) {
  // Regression: growing the lists for a new symbol also grew the index, which moved the entry
  // just made, so the symbol's prices went to the first symbol's ring.
  History h;
  for (int i = 0; i < 60; ++i) {
    record(h, {row("N" + std::to_string(i), 1.0 + i, 1)}, kT0 + std::chrono::seconds(i));
    record(h, {row("N" + std::to_string(i), 100.0 + i, 2)}, kT0 + std::chrono::seconds(i) + 1s);
  }
  ASSERT_EQ(h.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const auto found = h.find("N" + std::to_string(i));
    ASSERT_TRUE(found);
    EXPECT_EQ(prices_of(h, "N" + std::to_string(i)),
              (std::vector<float>{1.0F + static_cast<float>(i), 100.0F + static_cast<float>(i)}));
    EXPECT_EQ(found->highs, (std::vector<WallTime>{kT0 + std::chrono::seconds(i) + 1s}));
  }
}

TEST(PriceHistory, AnIdNeverRecordedHasNoHistory) {
  History h;
  record(h, {row("A", 1.0), row("B", 2.0)}, kT0);
  const SymbolId c = h.table.add("C");  // numbered, not recorded
  EXPECT_FALSE(h.history.find(c));
  EXPECT_FALSE(h.history.find(c + 100));
  record(h, {row("C", 3.0)}, kT0 + 1s);
  EXPECT_EQ(prices_of(h, "C"), (std::vector<float>{3.0F}));
  EXPECT_EQ(h.size(), 3u);
}

TEST(PriceHistory, ApplyWsMessageRecordsSnapshotsAndUpdates) {
  Shared shared(50);
  MessageReader reader;
  const auto text = [](const std::string& type, double last, int hodc) {
    return R"({"type":")" + type + R"(","symbols":[{"sym":"AAA","last":)" + std::to_string(last) +
           R"(,"vol":1,"hod":1,"hodc":)" + std::to_string(hodc) + R"(,"dvol":1,"tc":1,"vpm":1}]})";
  };
  const WallTime before = std::chrono::system_clock::now();
  apply_ws_message(shared, text("snapshot", 1.5, 1), reader);
  apply_ws_message(shared, text("update", 1.75, 2), reader);
  apply_ws_message(shared, text("snapshot", 2.0, 5), reader);
  apply_ws_message(shared, R"({"type":"ping"})", reader);
  const WallTime after = std::chrono::system_clock::now();
  const auto found = shared.app.history.find(shared.app.symbols.id_of("AAA").value());
  ASSERT_TRUE(found);
  EXPECT_EQ(prices_of(shared.app, "AAA"), (std::vector<float>{1.5F, 1.75F, 2.0F}));
  ASSERT_EQ(found->highs.size(), 1u);  // the update's; the second snapshot's rise is not dated
  EXPECT_GE(found->highs[0], before - kHistoryTick);
  EXPECT_LE(found->highs[0], after);
}

// A symbol a snapshot leaves out keeps its history, and its id: back in a later snapshot, its
// prices go on from where they were, while a symbol new since takes an id of its own.
TEST(PriceHistory, ASymbolThatLeavesTheFeedAndComesBackKeepsItsHistory) {
  Shared shared(50);
  MessageReader reader;
  const auto snapshot = [](const std::vector<std::pair<std::string, double>>& rows) {
    std::string text = R"({"type":"snapshot","symbols":[)";
    for (const auto& [sym, last] : rows) {
      text += (text.back() == '[' ? "" : ",") + std::string(R"({"sym":")") + sym + R"(","last":)" +
              std::to_string(last) + R"(,"vol":1,"hod":1,"hodc":1,"dvol":1,"tc":1,"vpm":1})";
    }
    return text + "]}";
  };
  apply_ws_message(shared, snapshot({{"AAA", 1.0}, {"BBB", 2.0}}), reader);
  apply_ws_message(shared, snapshot({{"BBB", 2.5}}), reader);
  EXPECT_FALSE(shared.app.symbols.contains("AAA"));
  EXPECT_EQ(prices_of(shared.app, "AAA"), (std::vector<float>{1.0F}));
  apply_ws_message(shared, snapshot({{"CCC", 3.0}, {"AAA", 1.25}}), reader);
  EXPECT_EQ(prices_of(shared.app, "AAA"), (std::vector<float>{1.0F, 1.25F}));
  EXPECT_EQ(prices_of(shared.app, "BBB"), (std::vector<float>{2.0F, 2.5F}));
  EXPECT_EQ(prices_of(shared.app, "CCC"), (std::vector<float>{3.0F}));
  EXPECT_EQ(shared.app.history.size(), 3u);
}

}  // namespace
}  // namespace tickerloom
