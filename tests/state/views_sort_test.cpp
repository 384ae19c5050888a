// A view sorted by a column: the rows the view shows (filter, price test, search and cap as
// without the sort) re-ordered by the column, ties in the view's own order, absent values last;
// each view keeps its own sort.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "state/column_sort.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"
#include "support/row_syms.hpp"

namespace tickerloom {
namespace views_sort_test {

using Names = std::vector<std::string>;

using test::syms;

SymbolRow make_row(std::string sym, double last, std::optional<double> chg, std::int64_t vol) {
  SymbolRow r;
  r.sym = std::move(sym);
  r.last = last;
  r.chg = chg;
  r.vol = vol;
  return r;
}

TEST(SortedView, ReordersTheRowsTheViewShowsKeepingFilterSearchAndCap) {
  App app(3);
  //                           last  chg           vol
  app.symbols.update_rows(std::vector<SymbolRow>{
      make_row("AA", 1.0, 9.0, 100), make_row("BB", 2.0, -1.0, 500), make_row("CC", 3.0, 4.0, 400),
      make_row("DD", 4.0, std::nullopt, 300), make_row("EE", 5.0, 2.0, 200), make_row("XX", 0.0, 50.0, 900)});
  // "1:Volume" with a cap of 3 shows BB, CC, DD: Chg% re-orders those three (DD has none).
  app.pane().sorts[0] = ColumnSort{SortColumn::Chg, false};
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"CC", "BB", "DD"}));
  app.pane().sorts[0] = ColumnSort{SortColumn::Chg, true};
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"BB", "CC", "DD"}));
  EXPECT_EQ(total_rows(app, app.pane()), 3u);

  // "2:Gainers" sorted by Vol: still only gainers, the first three by change (AA 9, CC 4, EE 2).
  app.pane().tab = 1;
  app.pane().sorts[1] = ColumnSort{SortColumn::Vol, false};
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"CC", "EE", "AA"}));

  // The search narrows first, the cap applies to what matches: C and E hold no "A".
  app.pane().search = "a";
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"AA"}));
  EXPECT_EQ(total_rows(app, app.pane()), 1u);
}

TEST(SortedView, EachViewKeepsItsOwnSortAndTheAfterHoursViewSortsItsList) {
  App app(50);
  app.symbols.update_rows(
      std::vector<SymbolRow>{make_row("AA", 3.0, 1.0, 100), make_row("BB", 1.0, 2.0, 300), make_row("CC", 2.0, 3.0, 200)});
  app.ah_rows = {AhRow{"AH1", std::nullopt, 1.0, 1.0, 5.0, 10, 1.0}, AhRow{"AH2", "Alpha", 3.0, 1.0, -5.0, 30, 1.0},
                 AhRow{"AH3", std::nullopt, 2.0, 1.0, 0.0, 20, 1.0}};

  select_view(app, 0);
  sort_next_column(app);  // Last, largest first
  select_view(app, 7);
  sort_next_column(app);
  sort_next_column(app);  // Chg%
  reverse_sort(app);      // smallest first
  select_view(app, kAfterHoursTab);
  sort_next_column(app);  // Last

  EXPECT_EQ(syms(get_ah_rows(app, app.pane())), (Names{"AH2", "AH3", "AH1"}));
  app.pane().search = "alpha";  // by name: the search still applies
  EXPECT_EQ(syms(get_ah_rows(app, app.pane())), (Names{"AH2"}));
  app.pane().search.clear();
  select_view(app, 0);
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"AA", "CC", "BB"}));
  select_view(app, 7);
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"AA", "BB", "CC"}));
  select_view(app, 1);  // never sorted: its own order, by change
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"CC", "BB", "AA"}));
  EXPECT_EQ(app.pane().sorts[1], ColumnSort{});
}

// The expected order written out plainly: the view's own rows, then a stable sort with an
// explicit comparison; absent values (std::nullopt) after all others either way.
std::vector<SymbolRow> expected_rows(const App& app, SortColumn column, bool ascending) {
  std::vector<SymbolRow> rows = own_rows(app, app.pane());
  const auto value = [column](const SymbolRow& r) -> std::optional<double> {
    switch (column) {
      case SortColumn::Last: return r.last;
      case SortColumn::Chg: return r.chg;
      case SortColumn::Vol: return static_cast<double>(r.vol);
      case SortColumn::RVol: return r.rvol;
      case SortColumn::Gap: return r.gap;
      case SortColumn::Hod: return r.hod;
      case SortColumn::Hodc: return static_cast<double>(r.hodc);
      case SortColumn::Dvol: return r.dvol;
      case SortColumn::Vpm: return static_cast<double>(r.vpm);
      default: return std::nullopt;
    }
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const SymbolRow& a, const SymbolRow& b) {
    const auto x = value(a);
    const auto y = value(b);
    if (!x || !y) return x.has_value() && !y.has_value();
    return ascending ? *x < *y : *x > *y;
  });
  return rows;
}

TEST(SortedView, MatchesAStableSortOfTheViewsRowsInRandomMarkets) {
  std::mt19937 rng(19);
  // Few distinct values, so that ties and absent values are common.
  const auto small = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  for (int market = 0; market < 20; ++market) {
    App app(static_cast<std::size_t>(1 + small(30)));
    for (int i = 0; i < 80; ++i) {
      SymbolRow r;
      r.sym = "S" + std::to_string(i);
      r.last = small(4);
      r.chg = small(3) == 0 ? std::nullopt : std::optional<double>(small(6) - 3);
      r.vol = small(5);
      r.rvol = small(3) == 0 ? std::nullopt : std::optional<double>(small(4) * 0.5);
      r.gap = small(3) == 0 ? std::nullopt : std::optional<double>(small(6) - 3);
      r.hod = small(4);
      r.hodc = static_cast<std::uint32_t>(small(3));
      r.dvol = small(5) * 100.0;
      r.tc = small(5);
      r.vpm = small(5);
      test::add_row(app.symbols, r);
    }
    for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
      app.pane().tab = tab;
      for (SortColumn column : kSymbolSortColumns) {
        for (bool ascending : {false, true}) {
          SCOPED_TRACE(testing::Message() << "market " << market << ", tab " << tab << ", column "
                                          << static_cast<int>(column) << (ascending ? " ▲" : " ▼"));
          app.pane().sorts[tab] = ColumnSort{column, ascending};
          ASSERT_EQ(get_rows(app, app.pane()), expected_rows(app, column, ascending));
        }
      }
      app.pane().sorts[tab] = ColumnSort{};
    }
  }
}

}  // namespace
}  // namespace tickerloom
