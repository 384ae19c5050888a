// The scan narrowing views 0..7: with the view's filter, the search, the row cap, a sort, a
// frozen table and the detail's places; the after-hours and watch views left whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/app_alerts.hpp"
#include "state/app_watch.hpp"
#include "state/freeze.hpp"
#include "state/scan.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"
#include "support/row_syms.hpp"

namespace tickerloom {
namespace {

using Names = std::vector<std::string>;
using test::syms;

SymbolRow row(std::string sym, double last, std::int64_t vol, std::optional<double> rvol, double chg,
              std::optional<std::string> name = std::nullopt) {
  SymbolRow r;
  r.sym = std::move(sym);
  r.name = std::move(name);
  r.last = last;
  r.vol = vol;
  r.rvol = rvol;
  r.chg = chg;
  return r;
}

Scan scan_of(const char* text) {
  Result<Scan> scan = parse_scan(text);
  EXPECT_TRUE(scan.has_value()) << text;
  return scan ? *scan : Scan{};
}

// Six rows: by volume F E D C B A; rvol>=2 keeps A, C, E, F; F costs too much for last<50.
class ViewsScan : public ::testing::Test {
 protected:
  ViewsScan() : app(3) {}
  void SetUp() override {
    for (const SymbolRow& r : {row("A", 5, 100, 2.5, 1.0, "Alpha Corp"), row("B", 6, 200, 1.0, 2.0),
                               row("C", 7, 300, 3.0, -1.0, "Gamma Alpha"), row("D", 8, 400, std::nullopt, 3.0),
                               row("E", 9, 500, 2.0, 4.0), row("F", 90, 600, 4.0, 5.0)}) {
      test::add_row(app.symbols, r);
    }
  }
  Names rows_of(std::size_t tab) {
    app.pane().tab = tab;
    return syms(get_rows(app, app.pane()));
  }
  App app;
};

TEST_F(ViewsScan, NarrowsBeforeTheCapAndAfterTheViewsFilter) {
  EXPECT_EQ(rows_of(0), (Names{"F", "E", "D"}));  // no scan: the whole market
  set_scan(app, scan_of("rvol>=2 last<50"));
  // The cap takes the 3 highest volumes that pass, not those of the 3 highest volumes.
  EXPECT_EQ(rows_of(0), (Names{"E", "C", "A"}));
  EXPECT_EQ(total_rows(app, app.pane()), 3u);
  EXPECT_EQ(rows_of(1), (Names{"E", "A"}));  // Gainers: chg > 0 and the scan
  EXPECT_EQ(total_rows(app, app.pane()), 2u);
  EXPECT_EQ(rows_of(2), (Names{"C"}));       // Losers
  EXPECT_EQ(rows_of(7), (Names{"A", "C", "E"}));
  EXPECT_EQ(own_rows(app, app.pane()), get_rows(app, app.pane()));
}

TEST_F(ViewsScan, ScanAndSearchBothHold) {
  set_scan(app, scan_of("rvol>=2"));
  app.pane().search = "alpha";  // matches A and C by name
  EXPECT_EQ(rows_of(7), (Names{"A", "C"}));
  EXPECT_EQ(total_rows(app, app.pane()), 2u);
  set_scan(app, scan_of("rvol>=3"));
  EXPECT_EQ(rows_of(7), (Names{"C"}));
}

TEST_F(ViewsScan, ASortReordersOnlyTheRowsThatPass) {
  set_scan(app, scan_of("rvol>=2"));
  app.pane().tab = 0;
  app.pane().sorts[0] = ColumnSort{SortColumn::Last, true};
  // The view's own first three that pass (F E C), then by last ascending.
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"C", "E", "F"}));
}

TEST_F(ViewsScan, AnEmptyScanClearsAndTheTableStartsAtItsTop) {
  app.pane().scroll = 2;
  set_scan(app, scan_of("rvol>=3"));
  EXPECT_EQ(app.pane().scroll, 0u);
  ASSERT_TRUE(app.pane().scan.has_value());
  set_scan(app, scan_of("   "));
  EXPECT_FALSE(app.pane().scan.has_value());
  EXPECT_EQ(rows_of(0), (Names{"F", "E", "D"}));
}

TEST_F(ViewsScan, AFrozenTableIsNarrowedOnceAndTakesNoNewSymbols) {
  app.pane().tab = 7;
  toggle_freeze(app);  // holds A B C (the cap)
  ASSERT_EQ(syms(get_rows(app, app.pane())), (Names{"A", "B", "C"}));
  set_scan(app, scan_of("rvol>=2"));
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"A", "C"}));  // E passes but was not held
  EXPECT_EQ(total_rows(app, app.pane()), 2u);
  // Once: a held row that stops passing stays until the next scan.
  test::add_row(app.symbols, row("A", 5, 100, 0.5, 1.0));
  refresh_frozen(app, false);
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"A", "C"}));
  // Clearing the scan brings no symbol back into the held rows.
  set_scan(app, std::nullopt);
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"A", "C"}));
  // Let go, the view follows the feed again.
  toggle_freeze(app);
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"A", "B", "C"}));
}

TEST_F(ViewsScan, AFrozenSortedTableKeepsItsSortWhenNarrowed) {
  app.pane().tab = 0;
  app.pane().sorts[0] = ColumnSort{SortColumn::Last, true};
  toggle_freeze(app);  // F E D by volume, shown D E F by last
  ASSERT_EQ(syms(get_rows(app, app.pane())), (Names{"D", "E", "F"}));
  set_scan(app, scan_of("rvol>=2"));
  EXPECT_EQ(syms(get_rows(app, app.pane())), (Names{"E", "F"}));
}

TEST_F(ViewsScan, PlacesCountTheRowsThatPass) {
  set_scan(app, scan_of("rvol>=2"));
  // Volume order of those that pass: F E C A; the cap plays no part in a place.
  EXPECT_EQ(view_place(app, app.pane(), 0, "F"), 0u);
  EXPECT_EQ(view_place(app, app.pane(), 0, "C"), 2u);
  EXPECT_EQ(view_place(app, app.pane(), 0, "A"), 3u);
  EXPECT_EQ(view_place(app, app.pane(), 0, "D"), std::nullopt);  // absent rvol fails
  EXPECT_EQ(view_place(app, app.pane(), 2, "C"), 0u);            // Losers
  EXPECT_EQ(view_place(app, app.pane(), 2, "A"), std::nullopt);
}

TEST_F(ViewsScan, AfterHoursAndWatchViewsAreNotNarrowed) {
  app.ah_rows.push_back(AhRow{"AH1", std::nullopt, 1.0, 1.0, 0.0, 10, 10.0});
  toggle_watch(app, "B");
  toggle_watch(app, "D");
  set_scan(app, scan_of("rvol>=2"));
  app.pane().tab = kAfterHoursTab;
  EXPECT_EQ(syms(get_ah_rows(app, app.pane())), (Names{"AH1"}));
  EXPECT_EQ(total_rows(app, app.pane()), 1u);
  app.pane().tab = kWatchTab;
  EXPECT_EQ(syms(watch_view_rows(app, app.pane())), (Names{"B", "D"}));
  EXPECT_EQ(total_rows(app, app.pane()), 2u);
}

}  // namespace
}  // namespace tickerloom
