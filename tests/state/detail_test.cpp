// The detail in the state: its place in each view agrees with the view's own order, and moving
// it follows the rows the table shows (search and cap applied) in every kind of view.

#include "state/app_detail.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/app_watch.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"

namespace tickerloom {
namespace detail_test {

AhRow ah_row(const char* sym) {
  AhRow row;
  row.sym = sym;
  return row;
}

// 60 rows with many ties (vol, tc, hodc, chg and gap take few values), some filtered out of
// every view but 1, 5, 7 and 8 (chg absent), some priced 0 (in no view).
void add_market(App& app) {
  std::vector<SymbolRow> rows;
  for (int i = 0; i < 60; ++i) {
    SymbolRow r;
    r.sym = "S" + std::to_string((i * 37) % 60);
    r.last = i % 11 == 0 ? 0.0 : 1.0 + i;
    if (i % 5 != 0) r.chg = (i % 7) - 3.0;
    if (i % 3 != 0) r.gap = (i % 4) - 1.5;
    r.vol = (i % 6) * 1000;
    r.tc = i % 4;
    r.hodc = static_cast<std::uint32_t>(i % 3);
    r.vpm = 60 - i;
    r.name = "Name " + std::to_string(i);
    rows.push_back(std::move(r));
  }
  app.symbols.update_rows(rows);
}

TEST(ViewPlace, IsTheIndexInTheViewsOwnOrderTiesIncluded) {
  App app(1000);
  add_market(app);
  for (std::size_t tab = 0; tab < VIEWS.size(); ++tab) {
    SCOPED_TRACE(VIEWS[tab].label);
    app.pane().tab = tab;
    const std::vector<SymbolRow> rows = get_rows(app, app.pane());
    ASSERT_GT(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(view_place(app, app.pane(), tab, rows[i].sym), i) << rows[i].sym;
    // Every symbol not among the rows is filtered out or priced at 0.
    for (const std::string& sym : test::slot_symbols(app.symbols)) {
      const bool shown = std::any_of(rows.begin(), rows.end(), [&](const SymbolRow& r) { return r.sym == sym; });
      if (!shown) {
        EXPECT_EQ(view_place(app, app.pane(), tab, sym), std::nullopt) << sym;
      }
    }
  }
  EXPECT_EQ(view_place(app, app.pane(), 0, "NOPE"), std::nullopt);
}

TEST(ViewPlace, LeavesTheSearchAndTheCapAside) {
  App app(3);
  add_market(app);
  app.pane().tab = 6;  // "7:Vol/Min": vpm falls with i, so S0 (i 0, priced 0) is out and S37 (i 1) first
  EXPECT_EQ(view_place(app, app.pane(), 6, "S37"), 0u);
  const std::string last_sym = "S" + std::to_string((59 * 37) % 60);
  app.pane().search = "zzz";
  EXPECT_EQ(total_rows(app, app.pane()), 0u);
  // The last of all: 59 rows before it, 6 of them priced at 0; far past the cap of 3.
  EXPECT_EQ(view_place(app, app.pane(), 6, last_sym), 53u);
}

TEST(MoveDetail, FollowsTheRowsTheTableShowsInEachKindOfView) {
  App app(4);
  add_market(app);
  app.pane().tab = 1;  // "2:Gainers", capped at 4
  const std::vector<std::string> shown = view_symbols(app, app.pane());
  ASSERT_EQ(shown.size(), 4u);
  open_detail(app, shown[0]);
  move_detail(app, -1);  // nothing before the first
  EXPECT_EQ(app.detail, shown[0]);
  for (std::size_t i = 1; i < 4; ++i) {
    move_detail(app, 1);
    EXPECT_EQ(app.detail, shown[i]);
  }
  move_detail(app, 1);  // the fourth is the last row shown under the cap
  EXPECT_EQ(app.detail, shown[3]);
  move_detail(app, -1);
  EXPECT_EQ(app.detail, shown[2]);

  // A symbol that is not among the view's rows (here: filtered out by the search) stays.
  app.pane().search = "zzz";
  move_detail(app, 1);
  EXPECT_EQ(app.detail, shown[2]);
  app.pane().search.clear();

  // After-hours rows in list order, matching the search.
  app.ah_rows = {ah_row("AH1"), ah_row("XX"), ah_row("AH2")};
  app.pane().tab = kAfterHoursTab;
  app.pane().search = "ah";
  open_detail(app, "AH1");
  move_detail(app, 1);
  EXPECT_EQ(app.detail, "AH2");

  // The watch view in the order watched.
  app.pane().search.clear();
  for (const char* sym : {"S5", "S1", "S9"}) toggle_watch(app, sym);
  app.pane().tab = kWatchTab;
  open_detail(app, "S1");
  move_detail(app, 1);
  EXPECT_EQ(app.detail, "S9");
  move_detail(app, -1);
  move_detail(app, -1);
  EXPECT_EQ(app.detail, "S5");

  close_detail(app);
  move_detail(app, 1);
  EXPECT_EQ(app.detail, std::nullopt);
}

}  // namespace
}  // namespace tickerloom
