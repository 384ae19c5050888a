/*
 * Checks which rows a view yields, in what order and how many, for the symbol views, the
 * after-hours list and the drawn table. A test fills an App's symbol map, picks a view by writing
 * pane().tab (and often pane().search), then reads it through get_rows or get_ah_rows and compares
 * total_rows with the same expectation. Expected rows are written by hand, except in the
 * randomised test, where reference_rows recomputes them the slow, literal way. Tab, search and
 * sort stay set on the pane between reads, so a check sees whatever was written last.
 */
#include "state/views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "state/column_sort.hpp"
#include "state/freeze.hpp"
#include "support/app_rows.hpp"
#include "support/row_syms.hpp"

namespace tickerloom {
namespace views_test {

using Names = std::vector<std::string>;

// The default price is positive because a row priced at zero or below appears in no symbol view,
// and a test about something else would lose it.
SymbolRow make_row(std::string sym, double last = 10.0) {
  SymbolRow r;
  r.sym = std::move(sym);
  r.last = last;
  return r;
}

void add(App& app, const SymbolRow& row) { test::add_row(app.symbols, row); }

using test::syms;

// Leaves the tab selected, so a total_rows call straight after it counts the same view.
Names view(App& app, std::size_t tab) {
  app.pane().tab = tab;
  return syms(get_rows(app, app.pane()));
}

// A small market where every view has a single right order (no ties among kept rows).
class Views : public ::testing::Test {
 protected:
  // The gaps in the data are deliberate: EEE has no chg and DDD a chg of 0, so neither gains nor
  // loses; CCC has no gap and must sort last there; BBB has hodc 0 and must drop out of that view.
  void SetUp() override {
    //          sym     last  chg   gap   vol  tc  hodc vpm
    put("AAA", 10.0, 5.0, -7.5, 300, 30, 2, 9);
    put("BBB", 20.0, -9.0, 5.0, 100, 50, 0, 7);
    put("CCC", 30.0, -2.0, std::nullopt, 500, 10, 7, 3);
    put("DDD", 40.0, 0.0, 1.0, 200, 40, 1, 1);
    put("EEE", 50.0, std::nullopt, -2.0, 400, 20, 3, 5);
    put("FFF", 60.0, 12.0, 0.5, 250, 35, 4, 8);
  }
  void put(const char* sym, double last, std::optional<double> chg, std::optional<double> gap,
           std::int64_t vol, std::int64_t tc, std::uint32_t hodc, std::int64_t vpm) {
    SymbolRow r = make_row(sym, last);
    r.chg = chg;
    r.gap = gap;
    r.vol = vol;
    r.tc = tc;
    r.hodc = hodc;
    r.vpm = vpm;
    add(app, r);
  }
  // A cap of 50 is far above the rows stored here, so it never shortens a result.
  App app{50};
};

TEST_F(Views, EachViewFiltersAndOrders) {
  struct Case {
    std::size_t tab;
    Names expected;
  };
  // The gap view shows the magnitude rule: -7.5, 5, -2, 1 and 0.5 rank as 7.5, 5, 2, 1, 0.5,
  // giving AAA, BBB, EEE, DDD, FFF. CCC has no gap, counts as 0 and comes last.
  const Case cases[] = {
      {0, {"CCC", "EEE", "AAA", "FFF", "DDD", "BBB"}},  // vol, highest first
      {1, {"FFF", "AAA"}},                              // chg > 0, largest first
      {2, {"BBB", "CCC"}},                              // chg < 0, most negative first
      {3, {"AAA", "BBB", "EEE", "DDD", "FFF", "CCC"}},  // |gap|, absent last
      {4, {"BBB", "DDD", "FFF", "AAA", "EEE", "CCC"}},  // tc
      {5, {"CCC", "FFF", "EEE", "AAA", "DDD"}},         // hodc, 0 left out
      {6, {"AAA", "FFF", "BBB", "EEE", "CCC", "DDD"}},  // vpm
      {7, {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"}},  // sym, ascending
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VIEWS[c.tab].label);
    EXPECT_EQ(view(app, c.tab), c.expected);
    // Relies on view having just set the tab; total_rows must agree with the filtered list, not
    // with the six stored rows.
    EXPECT_EQ(total_rows(app, app.pane()), c.expected.size());
  }
}

TEST_F(Views, RowsWithoutAPositivePriceAreInNoView) {
  // The other columns are extreme on purpose: these two would lead the volume view and pass the
  // gainers, losers or HOD filter, so only the price test can keep them out.
  put("ZERO", 0.0, 50.0, 50.0, 9000, 900, 90, 900);
  put("NEG", -1.0, -50.0, -50.0, 9000, 900, 90, 900);
  // A NaN price is rejected because last > 0 is false for NaN; a test written as "skip when last
  // <= 0" would let it in.
  SymbolRow nan_price = make_row("NAN", std::numeric_limits<double>::quiet_NaN());
  add(app, nan_price);
  for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
    SCOPED_TRACE(VIEWS[tab].label);
    const Names names = view(app, tab);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& s) { return s == "ZERO" || s == "NEG" || s == "NAN"; }),
              0);
  }
}

TEST(ViewFilters, ChgZeroOrAbsentIsNeitherGainerNorLoser) {
  SymbolRow r = make_row("X");
  EXPECT_FALSE(gainers_filter(r) || losers_filter(r));
  r.chg = 0.0;
  EXPECT_FALSE(gainers_filter(r) || losers_filter(r));
  // Negative zero compares equal to zero, so its sign bit must not make it a loser.
  r.chg = -0.0;
  EXPECT_FALSE(gainers_filter(r) || losers_filter(r));
  // NaN is neither above nor below zero, so both filters have to be plain comparisons that fail on
  // it.
  r.chg = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(gainers_filter(r) || losers_filter(r));
  r.chg = 0.01;
  EXPECT_TRUE(gainers_filter(r));
  r.chg = -0.01;
  EXPECT_TRUE(losers_filter(r));
  EXPECT_FALSE(hod_filter(r));
  r.hodc = 1;
  EXPECT_TRUE(hod_filter(r));
  EXPECT_TRUE(no_filter(r));
}

TEST(ViewTable, LabelsKeysAndDirections) {
  const char* labels[] = {"1:Volume", "2:Gainers", "3:Losers", "4:Gaps", "5:Active", "6:HOD", "7:Vol/Min", "8:All"};
  const SortKey keys[] = {SortKey::Vol, SortKey::Chg, SortKey::Chg, SortKey::Gap,
                          SortKey::Tc,  SortKey::Hodc, SortKey::Vpm, SortKey::Sym};
  for (std::size_t i = 0; i < VIEWS.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(VIEWS[i].label, labels[i]);
    EXPECT_EQ(VIEWS[i].sort_key, keys[i]);
    // Losers ascend so that the most negative change comes first, and the symbol view ascends to
    // read alphabetically; the rest put the largest first.
    EXPECT_EQ(VIEWS[i].ascending, i == 2 || i == 7);
    EXPECT_EQ(VIEWS[i].by_magnitude, i == 3);
  }
  // Pins the numeric value of the last key, so inserting an enumerator before Sym fails here.
  EXPECT_EQ(static_cast<int>(SortKey::Sym), 6);
}

TEST(ViewCap, AllShowsTheAlphabeticallyFirstRowsUpToTheCap) {
  App app(50);
  std::vector<std::string> all;
  for (int i = 0; i < 120; ++i) {
    // The first letter runs fastest: AA, BA, CA and so on, with i = 27 giving BB. Insertion order
    // is therefore not alphabetical, and a cap applied before sorting would keep the wrong rows. A
    // to J have five symbols each, so the 50 expected are AA to JE.
    std::string sym = {static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)};
    all.push_back(sym);
    add(app, make_row(sym));
  }
  std::sort(all.begin(), all.end());
  all.resize(50);
  EXPECT_EQ(view(app, 7), all);
  EXPECT_EQ(total_rows(app, app.pane()), 50u);
}

TEST(ViewCap, ZeroCapEmptiesTheSymbolViewsButNotAfterHours) {
  App app(0);
  add(app, make_row("A"));
  // The after-hours list is held apart from the symbol map, and its length does not depend on
  // max_rows.
  app.ah_rows.push_back(AhRow{"X", std::nullopt, 0.0, 1.0, -5.0, 1, 1});
  for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
    EXPECT_TRUE(view(app, tab).empty());
    EXPECT_EQ(total_rows(app, app.pane()), 0u);
  }
  app.pane().tab = kAfterHoursTab;
  EXPECT_EQ(get_ah_rows(app, app.pane()).size(), 1u);
  EXPECT_EQ(total_rows(app, app.pane()), 1u);
}

TEST(ViewCap, SymbolTextsCompareByteWise) {
  App app(10);
  // Byte values decide: B is 0x42, a is 0x61 and the last symbol starts with 0xC3. Comparing as
  // signed char would put that one first.
  for (const char* s : {"AB", "A", "a", "B", "\xC3\x84"}) add(app, make_row(s));
  EXPECT_EQ(view(app, 7), (Names{"A", "AB", "B", "a", "\xC3\x84"}));
}

// The order as literally defined: a stable sort, over the walk of the map, of the kept rows.
std::vector<SymbolRow> reference_rows(const App& app) {
  const ViewDefinition& v = VIEWS[app.pane().tab];
  std::vector<SymbolRow> kept;
  const std::string upper = [&] {
    std::string u = app.pane().search;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
  }();
  // Slot order is the walk order, and with a stable sort it is what decides between equal keys.
  for (std::size_t slot = 0; slot < app.symbols.size(); ++slot) {
    const SymbolRow row = app.symbols.row(slot);
    // Only the search is upper-cased here, not the symbol, whereas the name below is. Byte-wise
    // toupper suffices because the searches compared against this function are ASCII.
    bool match = upper.empty() || row.sym.find(upper) != std::string::npos;
    if (!match && row.name) {
      std::string n = *row.name;
      for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      match = n.find(upper) != std::string::npos;
    }
    if (v.filter(row) && row.last > 0 && match) kept.push_back(row);
  }
  // An absent value counts as 0, so it ties with a real 0 instead of forming a group of its own.
  const auto fkey = [&](const std::optional<double>& x) {
    const double d = x.value_or(0.0);
    return v.by_magnitude ? std::fabs(d) : d;
  };
  const auto cmp = [&](const SymbolRow& a, const SymbolRow& b) -> int {
    auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (v.sort_key) {
      case SortKey::Vol: return three(a.vol, b.vol);
      case SortKey::Chg: return three(fkey(a.chg), fkey(b.chg));
      case SortKey::Gap: return three(fkey(a.gap), fkey(b.gap));
      case SortKey::Tc: return three(a.tc, b.tc);
      case SortKey::Hodc: return three(a.hodc, b.hodc);
      case SortKey::Vpm: return three(a.vpm, b.vpm);
      case SortKey::Sym: return three(a.sym, b.sym);
    }
    return 0;
  };
  std::stable_sort(kept.begin(), kept.end(), [&](const SymbolRow& a, const SymbolRow& b) {
    const int r = cmp(a, b);
    // Descending order flips the comparison rather than reversing the sorted list, which would
    // also reverse the ties.
    return v.ascending ? r < 0 : r > 0;
  });
  // The cut comes after the sort, so the cap keeps the top rows and not the first slots.
  if (kept.size() > app.max_rows) kept.resize(app.max_rows);
  return kept;
}

TEST(ViewOrder, EqualsTheStableSortOfTheWalkWithManyTies) {
  // A fixed seed and plain modulo give the same rows on each run; the standard distributions may
  // differ between libraries.
  std::mt19937 rng(7);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // About a fifth of the 600 rows get price 0 and drop out, so a cap of 300 cuts inside the
  // unfiltered views while 5000 never cuts.
  for (std::size_t cap : {0u, 1u, 7u, 50u, 300u, 5000u}) {
    App app(cap);
    for (int i = 0; i < 600; ++i) {
      SymbolRow r = make_row("S" + std::to_string(i), pick(5) == 0 ? 0.0 : 1.0 + pick(100));
      r.vol = pick(20);  // small ranges make many ties
      r.tc = pick(20) - 10;
      r.vpm = pick(3);
      r.hodc = static_cast<std::uint32_t>(pick(4));
      if (pick(4) != 0) r.chg = pick(11) - 5.0;
      // Gaps run from -2.0 to 2.0 in halves, so -1.5 and 1.5 tie by magnitude, and an absent gap
      // ties with 0.
      if (pick(3) != 0) r.gap = pick(9) * 0.5 - 2.0;
      if (pick(2) != 0) r.name = pick(2) ? "alpha corp" : "Beta Holdings";
      add(app, r);
    }
    for (const char* search : {"", "1", "ALP", "s2", "hold", "zz"}) {
      app.pane().search = search;
      for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
        SCOPED_TRACE(std::string(VIEWS[tab].label) + " cap " + std::to_string(cap) + " search '" + search + "'");
        app.pane().tab = tab;
        const auto expected = reference_rows(app);
        EXPECT_EQ(get_rows(app, app.pane()), expected);
        EXPECT_EQ(total_rows(app, app.pane()), expected.size());
      }
    }
  }
}

TEST(ViewOrder, NanComparesLikeZeroAndKeepsTheSortSound) {
  App app(3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Ordinary comparison leaves NaN unordered against everything, which breaks the strict weak
  // ordering a sort needs. Counted as 0, the NaN rows rank below 4, 3 and 1, so G3, G1 and G6 fill
  // the cap of 3.
  const double gaps[] = {nan, 3.0, nan, -4.0, 0.0, nan, 1.0, nan, -0.5, nan};
  for (int i = 0; i < 10; ++i) {
    SymbolRow r = make_row("G" + std::to_string(i));
    r.gap = gaps[i];
    add(app, r);
  }
  EXPECT_EQ(view(app, 3), (Names{"G3", "G1", "G6"}));
}

TEST(ViewSearch, MatchesSymbolAsReceivedOrUpperCasedName) {
  App app(50);
  SymbolRow abcd = make_row("ABCD");
  abcd.name = "Alpha Beta Corp";
  SymbolRow lower = make_row("xyz");
  SymbolRow plain = make_row("QQQ");
  SymbolRow strasse = make_row("STR");
  strasse.name = "Straße Holding";
  SymbolRow cafe = make_row("CAF");
  cafe.name = "Café Société";
  SymbolRow upper_strasse = make_row("STX");
  upper_strasse.name = "STRASSE LTD";
  for (const auto* r : {&abcd, &lower, &plain, &strasse, &cafe, &upper_strasse}) add(app, *r);
  app.pane().tab = 7;
  struct Case {
    const char* search;
    Names expected;
  };
  // Upper-casing turns ß into SS, so "straße" and "STRASSE" become the same search. Accents still
  // count: "e s" becomes "E S", which does not match the "É S" in the upper-cased café name.
  const Case cases[] = {
      {"", {"ABCD", "CAF", "QQQ", "STR", "STX", "xyz"}},
      {"abcd", {"ABCD"}},                  // typed in lower case, found upper case
      {"cd", {"ABCD"}},                    // anywhere in the symbol
      {"BETA c", {"ABCD"}},                // by name, any letter case
      {"xyz", {}},                         // a lower-case symbol is not found by "XYZ"
      {"q", {"QQQ"}},                      // no name: symbol only
      {"straße", {"STR", "STX"}},          // "STRASSE" in both upper-cased names
      {"STRASSE", {"STR", "STX"}},
      {"é", {"CAF"}},                      // non-ASCII search against non-ASCII name
      {"SOCIÉTÉ", {"CAF"}},
      {"e s", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    app.pane().search = c.search;
    EXPECT_EQ(syms(get_rows(app, app.pane())), c.expected);
    EXPECT_EQ(total_rows(app, app.pane()), c.expected.size());
  }
}

// What the table draws is get_rows' rows, whatever the view, search and sort, but for the names
// and sectors of rows copied from the map; a frozen table's held rows keep theirs.
TEST(TableRows, AreGetRowsWithoutTheNamesAndSectorsTheTableDoesNotShow) {
  App app(20);
  for (int i = 0; i < 40; ++i) {
    SymbolRow r = make_row("S" + std::to_string(i), 1.0 + i % 9);
    r.name = "Name of " + std::to_string(i) + " Incorporated";
    r.sector = i % 3 ? "Consumer Discretionary" : "Energy";
    // Values from -2 to 2 give both the gainers and the losers view some rows.
    r.chg = i % 5 - 2.0;
    r.rvol = 0.1 * i;
    r.vol = 100 * (i % 7);
    r.hodc = static_cast<std::uint32_t>(i % 4);
    add(app, r);
  }
  for (const char* search : {"", "1", "incorp"}) {
    for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
      for (const ColumnSort sort : {ColumnSort{}, ColumnSort{SortColumn::RVol, true}}) {
        SCOPED_TRACE(std::string(VIEWS[tab].label) + " search '" + search + "'");
        app.pane().tab = tab;
        app.pane().search = search;
        app.pane().sorts[tab] = sort;
        // Taken with the same tab, search and sort as the table, so names and sectors are the only
        // permitted difference.
        std::vector<SymbolRow> expected = get_rows(app, app.pane());
        for (SymbolRow& row : expected) {
          row.name.reset();
          row.sector.reset();
        }
        EXPECT_EQ(table_rows(app, app.pane()), expected);
      }
    }
  }
  // Clearing the search and choosing the first view before freezing gives a non-empty list, which
  // front() below needs.
  app.pane().search.clear();
  app.pane().tab = 0;
  freeze(app);
  ASSERT_TRUE(table_rows(app, app.pane()).front().name);
  EXPECT_EQ(table_rows(app, app.pane()), get_rows(app, app.pane()));
}

TEST(AfterHoursRows, SearchOnlyInListOrderWithoutCapOrPriceTest) {
  App app(1);
  app.pane().tab = kAfterHoursTab;
  // ZZ appears twice because this list is not keyed by symbol; both entries must survive, in list
  // order, despite the cap of 1.
  app.ah_rows = {AhRow{"ZZ", "Zeta", 0.0, 1, 1, 1, 1}, AhRow{"AA", std::nullopt, 5, 1, 1, 1, 1},
                 AhRow{"ZZ", "Zeta again", -1, 1, 1, 1, 1}, AhRow{"MM", "Straße", 2, 1, 1, 1, 1}};
  EXPECT_EQ(syms(std::vector<SymbolRow>{}), Names{});
  const auto ah_syms = [&] {
    Names out;
    for (const auto& r : get_ah_rows(app, app.pane())) out.push_back(r.sym);
    return out;
  };
  EXPECT_EQ(ah_syms(), (Names{"ZZ", "AA", "ZZ", "MM"}));
  EXPECT_EQ(total_rows(app, app.pane()), 4u);
  app.pane().search = "z";
  EXPECT_EQ(ah_syms(), (Names{"ZZ", "ZZ"}));
  EXPECT_EQ(total_rows(app, app.pane()), 2u);
  app.pane().search = "strasse";
  EXPECT_EQ(ah_syms(), (Names{"MM"}));
  EXPECT_EQ(total_rows(app, app.pane()), 1u);
}

}  // namespace
}  // namespace tickerloom
