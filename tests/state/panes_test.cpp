// Panes in the state: what a split adds and a join keeps, the focus, each pane's view state its
// own under every action, frozen tables and the watch view in any pane, and alerts that look at
// every pane but raise a symbol once.

#include "state/panes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/app_alerts.hpp"
#include "state/app_watch.hpp"
#include "state/freeze.hpp"
#include "state/parse.hpp"
#include "state/scan.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"
#include "support/row_syms.hpp"
#include "support/feed_message.hpp"
#include "support/alert_names.hpp"

namespace tickerloom {
namespace panes_test {

using test::feed_message;

using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using Tabs = std::vector<std::size_t>;

const SteadyTime t0 = SteadyTime{} + 1000s;

Tabs tabs_of(const App& app) {
  Tabs out;
  for (const TableView& view : app.panes) out.push_back(view.tab);
  return out;
}

// A view with something of every kind set: search, scan, sort, freeze and a prompt's text.
void make_busy(App& app) {
  TableView& view = app.pane();
  view.search = "S";
  view.scroll = 4;
  set_scan(app, *parse_scan("last>2"));
  sort_next_column(app);
  freeze(app);
  view.scan_text = "vol>5";
}

TEST(Panes, ASplitAddsTheNextViewNoPaneShowsAndNothingElse) {
  App app(50);
  test::add_numbered_rows(app.symbols, 20);
  make_busy(app);
  const TableView focused = app.pane();
  set_layout(app, PaneLayout::TwoSideBySide);
  ASSERT_EQ(app.panes.size(), 2u);
  EXPECT_EQ(app.panes[0], focused);
  TableView gainers;
  gainers.tab = 1;
  EXPECT_EQ(app.panes[1], gainers) << "a new pane has no search, scan, sort or freeze";
  EXPECT_EQ(app.focus, 0u);
  EXPECT_EQ(app.layout, PaneLayout::TwoSideBySide);
  // Gainers, the view after Volume, is on screen already.
  set_layout(app, PaneLayout::ThreeSideBySide);
  EXPECT_EQ(tabs_of(app), (Tabs{0, 1, 2}));
  EXPECT_EQ(app.panes[0], focused);

  struct Case {
    const char* name;
    std::size_t focused;
    bool watching;
    std::size_t added;
  };
  const Case cases[] = {
      {"after 8:All comes 9:AH", 7, false, 8},
      {"after 9:AH, 1:Volume", 8, false, 0},
      {"after 9:AH, 0:Watch while a symbol is watched", 8, true, 9},
      {"after 0:Watch, 1:Volume", 9, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App one(50);
    if (c.watching) toggle_watch(one, "S1");
    select_view(one, c.focused);
    set_layout(one, PaneLayout::TwoStacked);
    EXPECT_EQ(tabs_of(one), (Tabs{c.focused, c.added}));
  }
}

TEST(Panes, AJoinKeepsTheFocusedPaneWholeAndDropsTheLastOthers) {
  struct Case {
    const char* name;
    std::size_t focus;
    PaneLayout to;
    Tabs tabs;
    std::size_t focus_after;
  };
  const Case cases[] = {
      {"focus on the last: the one before goes", 2, PaneLayout::TwoStacked, {0, 2}, 1},
      {"focus in the middle: the last goes", 1, PaneLayout::TwoSideBySide, {0, 1}, 1},
      {"focus on the first", 0, PaneLayout::TwoStacked, {0, 1}, 0},
      {"to one pane from the last", 2, PaneLayout::One, {2}, 0},
      {"to one pane from the middle", 1, PaneLayout::One, {1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    test::add_numbered_rows(app.symbols, 20);
    set_layout(app, PaneLayout::ThreeSideBySide);
    focus_pane(app, c.focus);
    make_busy(app);
    const TableView focused = app.pane();
    set_layout(app, c.to);
    EXPECT_EQ(tabs_of(app), c.tabs);
    EXPECT_EQ(app.focus, c.focus_after);
    EXPECT_EQ(app.pane(), focused);
    EXPECT_EQ(app.layout, c.to);
  }
}

TEST(Panes, FocusGoesRoundAndThePaneLeftStopsTakingText) {
  App app(50);
  focus_next_pane(app);
  EXPECT_EQ(app.focus, 0u) << "one pane: nowhere to go";
  set_layout(app, PaneLayout::ThreeSideBySide);
  for (std::size_t expected : {1u, 2u, 0u, 1u}) {
    focus_next_pane(app);
    EXPECT_EQ(app.focus, expected);
  }
  // Pane 1 is typing a search; a click elsewhere leaves it in force, as Enter would.
  app.pane().search_mode = true;
  app.pane().search = "ab";
  focus_pane(app, 2);
  EXPECT_FALSE(app.panes[1].search_mode);
  EXPECT_EQ(app.panes[1].search, "ab");
  // Pane 2 types a scan over one in force; leaving closes the prompt as Esc would.
  set_scan(app, *parse_scan("rvol>2"));
  app.pane().scan_mode = true;
  app.pane().scan_text = "rvol>";
  app.pane().scan_error = "a number is missing";
  focus_pane(app, 0);
  EXPECT_FALSE(app.panes[2].scan_mode);
  EXPECT_FALSE(app.panes[2].scan_error);
  ASSERT_TRUE(app.panes[2].scan);
  EXPECT_EQ(app.panes[2].scan->text, "rvol>2");
  // Focusing the pane that has the focus changes nothing.
  app.pane().search_mode = true;
  focus_pane(app, 0);
  EXPECT_TRUE(app.pane().search_mode);
}

TEST(Panes, EveryActionChangesTheFocusedPaneOnly) {
  App app(50);
  for (std::size_t i = 0; i < 30; ++i) {
    test::add_row(app.symbols, test::RowFields{.sym = "S" + std::to_string(i), .last = 1.0 + static_cast<double>(i),
                                               .chg = static_cast<double>(i % 5) - 2.0,
                                               .vol = static_cast<std::int64_t>(1000 - i), .rvol = 0.2 * static_cast<double>(i)});
  }
  set_layout(app, PaneLayout::TwoSideBySide);
  focus_pane(app, 1);
  const std::vector<SymbolRow> gainers = get_rows(app, app.panes[1]);
  struct Step {
    const char* name;
    void (*act)(App&);
  };
  const Step steps[] = {
      {"a view chosen", [](App& a) { select_view(a, 7); }},
      {"frozen", [](App& a) { toggle_freeze(a); }},
      {"sorted", [](App& a) { sort_next_column(a); }},
      {"the sort reversed", [](App& a) { reverse_sort(a); }},
      {"a scan", [](App& a) { set_scan(a, *parse_scan("rvol>=3")); }},
      {"let go", [](App& a) { toggle_freeze(a); }},
  };
  const TableView other = app.panes[0];
  const std::vector<std::string> other_rows = test::syms(get_rows(app, app.panes[0]));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const TableView before = app.pane();
    step.act(app);
    EXPECT_NE(app.pane(), before);
    EXPECT_EQ(app.panes[0], other);
    EXPECT_EQ(test::syms(get_rows(app, app.panes[0])), other_rows);
  }
  // The focused pane reads its own view: 8:All scanned for rvol>=3 and sorted by price, down
  // then up.
  EXPECT_EQ(test::syms(get_rows(app, app.panes[1])), (Names{"S15", "S16", "S17", "S18", "S19", "S20", "S21", "S22",
                                                             "S23", "S24", "S25", "S26", "S27", "S28", "S29"}));
  EXPECT_NE(test::syms(gainers), test::syms(get_rows(app, app.panes[1])));
  EXPECT_EQ(total_rows(app, app.panes[0]), 30u);
}

TEST(Panes, AFrozenTableInAnyPaneFollowsTheFeedAndKeepsTheRowsThatLeft) {
  Shared shared(50);
  MessageReader reader;
  const auto feed = [&](const std::string& rows, const char* type = "update") {
    apply_ws_message(shared, std::string(R"({"type":")") + type + R"(","symbols":[)" + rows + "]}", reader);
  };
  const auto row = [](const char* sym, int last, int vol) {
    return std::string(R"({"sym":")") + sym + R"(","last":)" + std::to_string(last) + R"(,"vol":)" +
           std::to_string(vol) + R"(,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1})";
  };
  feed(row("AAA", 3, 300) + "," + row("BBB", 2, 200), "snapshot");
  App& app = shared.app;
  set_layout(app, PaneLayout::TwoSideBySide);
  select_view(app, 0);
  toggle_freeze(app);  // pane 0 holds AAA BBB
  focus_pane(app, 1);
  feed(row("AAA", 5, 100) + "," + row("BBB", 2, 200));
  const std::vector<SymbolRow> held = get_rows(app, app.panes[0]);
  ASSERT_EQ(test::syms(held), (Names{"AAA", "BBB"})) << "held in its order";
  EXPECT_EQ(held[0].last, 5.0) << "with the new values";
  feed(row("BBB", 2, 200), "snapshot");
  ASSERT_EQ(held_rows(app.panes[0]).size(), 2u);
  EXPECT_TRUE(held_rows(app.panes[0])[0]->gone);
  const std::optional<SymbolRow> kept = tracked_row(app, "AAA");
  ASSERT_TRUE(kept) << "the row a pane's frozen table holds";
  EXPECT_EQ(kept->last, 5.0);
}

TEST(Panes, UnwatchingTheLastSymbolTakesEveryWatchPaneToTheFirstView) {
  App app(50);
  toggle_watch(app, "AAA");
  set_layout(app, PaneLayout::ThreeSideBySide);
  select_view(app, kWatchTab);
  focus_pane(app, 2);
  select_view(app, kWatchTab);
  app.panes[2].scroll = 1;
  toggle_watch(app, "AAA");
  EXPECT_EQ(tabs_of(app), (Tabs{0, 1, 0}));
  EXPECT_EQ(app.panes[2].scroll, 0u);
}

std::string row(const std::string& sym, double rvol, int hodc, long vol) {
  return R"({"sym":")" + sym + R"(","last":10,"chg":2.5,"vol":)" + std::to_string(vol) + R"(,"rvol":)" +
         std::to_string(rvol) + R"(,"hod":11,"hodc":)" + std::to_string(hodc) + R"(,"dvol":1000,"tc":5,"vpm":2})";
}

// Alerts on over two panes side by side: AAA and BBB, AAA the higher volume and relative
// volume.
class PaneAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    apply(feed_message("snapshot", {row("AAA", 3.0, 1, 500), row("BBB", 1.0, 1, 100)}), t0);
    set_alerts(app, true);
    set_layout(app, PaneLayout::TwoSideBySide);
  }
  void apply(const std::string& text, SteadyTime when) {
    ASSERT_TRUE(reader.read(text)) << text;
    apply_message(app, reader.message(), AlertTime{when, "10:00:00"});
  }
  // The top rows pane drew, as a frame would hand them on.
  ShownTop top(std::size_t pane, Names syms) const {
    return ShownTop{app.panes[pane].tab, app.panes[pane].search, app.symbols.version(), std::move(syms), pane};
  }
  std::vector<std::string> logged() const { return test::logged(app.alerts); }
  App app{50};
  MessageReader reader;
};

TEST_F(PaneAlerts, EachPaneHasItsOwnBaselineAndASymbolAlertsOnce) {
  EXPECT_FALSE(check_shown_top(app, {top(0, {"AAA"}), top(1, {"BBB"})}, AlertTime{t0, ""}));
  // BBB enters pane 0's top and CCC both panes' tops: one alert each.
  apply(feed_message("update", {row("CCC", 1.0, 0, 50)}), t0 + 1s);
  EXPECT_TRUE(check_shown_top(app, {top(0, {"AAA", "BBB", "CCC"}), top(1, {"BBB", "CCC"})}, AlertTime{t0 + 1s, ""}));
  EXPECT_EQ(logged(), (Names{"CCC top 10", "BBB top 10"}));
  // Pane 1 changes its view: its next top rows only set its baseline; pane 0 keeps its own.
  app.alerts.clear_marks();
  select_view(app, 1, 7);
  apply(feed_message("update", {row("DDD", 1.0, 0, 40)}), t0 + 2s);
  EXPECT_TRUE(check_shown_top(app, {top(0, {"AAA", "DDD"}), top(1, {"EEE"})}, AlertTime{t0 + 2s, ""}));
  EXPECT_EQ(logged().front(), "DDD top 10");
  EXPECT_FALSE(check_shown_top(app, {top(1, {"EEE"})}, AlertTime{t0 + 2s, ""}));
}

TEST_F(PaneAlerts, TopRowsOfAPaneWhoseViewChangedSinceTheFrameArePassedOver) {
  ASSERT_FALSE(check_shown_top(app, {top(0, {"AAA"}), top(1, {"AAA"})}, AlertTime{t0, ""}));
  ShownTop stale = top(1, {"AAA", "BBB"});
  app.panes[1].search = "B";
  EXPECT_FALSE(check_shown_top(app, {stale}, AlertTime{t0 + 1s, ""}));
  ShownTop gone = top(0, {"AAA", "BBB"});
  gone.pane = 2;  // no such pane since a join
  EXPECT_FALSE(check_shown_top(app, {gone}, AlertTime{t0 + 1s, ""}));
  EXPECT_TRUE(check_shown_top(app, {top(0, {"AAA", "BBB"})}, AlertTime{t0 + 1s, ""}));
  // A split or a join starts every pane afresh.
  set_layout(app, PaneLayout::TwoStacked);
  EXPECT_FALSE(check_shown_top(app, {top(0, {"CCC"}), top(1, {"DDD"})}, AlertTime{t0 + 2s, ""}));
}

TEST_F(PaneAlerts, ScanAlertsLookAtTheScanOfEveryPane) {
  // Pane 1 scans rvol>=2, pane 0 none: every row may make a new high.
  focus_pane(app, 1);
  set_scan(app, *parse_scan("rvol>=2"));
  apply(feed_message("update", {row("AAA", 3.0, 2, 500), row("BBB", 1.0, 2, 100)}), t0 + 1s);
  EXPECT_EQ(logged(), (Names{"BBB new high", "AAA new high"}));
  // With a scan in each pane, rows that pass one of them; BBB enters pane 0's once.
  focus_pane(app, 0);
  set_scan(app, *parse_scan("vol>=150"));
  apply(feed_message("update", {row("BBB", 1.0, 2, 200), row("CCC", 1.0, 5, 10)}), t0 + 2s);
  EXPECT_EQ(logged(), (Names{"BBB enters scan", "BBB new high", "AAA new high"}));
  apply(feed_message("update", {row("CCC", 1.0, 6, 20), row("AAA", 3.0, 3, 500)}), t0 + 3s);
  EXPECT_EQ(logged().size(), 3u) << "CCC passes neither scan; AAA cools down";
  // A symbol entering both panes' scans at once alerts once.
  apply(feed_message("update", {row("DDD", 1.0, 0, 10)}), t0 + 4s);
  apply(feed_message("update", {row("DDD", 2.5, 0, 300)}), t0 + 5s);
  EXPECT_EQ(logged().front(), "DDD enters scan");
  EXPECT_EQ(logged().size(), 4u);
}

}  // namespace panes_test
}  // namespace tickerloom
