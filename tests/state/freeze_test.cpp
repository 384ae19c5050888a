// A frozen table: its rows keep their set and order through messages that would change them,
// their values follow the feed, a row whose symbol leaves keeps its last values until it comes
// back; the search, the row count and a new sort work on the held rows; Space again or another
// view lets go.

#include "state/freeze.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/app.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/row_syms.hpp"
#include "support/feed_message.hpp"

namespace tickerloom {
namespace freeze_test {

using test::feed_message;

using Names = std::vector<std::string>;

using test::syms;

// A feed row of sym with volume vol and last price last.
std::string row(const std::string& sym, long vol, double last = 10.0) {
  return R"({"sym":")" + sym + R"(","last":)" + std::to_string(last) + R"(,"vol":)" + std::to_string(vol) +
         R"(,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1})";
}

std::string ah_row(const std::string& sym, double last) {
  return R"({"sym":")" + sym + R"(","last":)" + std::to_string(last) + R"(,"prev":1,"chg":1,"vol":1,"dvol":1})";
}

class Freeze : public ::testing::Test {
 protected:
  void SetUp() override { feed(feed_message("snapshot", {row("AAA", 300), row("BBB", 200), row("CCC", 100)})); }
  void feed(const std::string& text) { apply_ws_message(shared_, text, reader_); }
  App& app() { return shared_.app; }
  const SymbolRow& shown(const std::string& sym) {
    static SymbolRow none;
    rows_ = get_rows(app(), app().pane());
    for (const SymbolRow& r : rows_) {
      if (r.sym == sym) return r;
    }
    ADD_FAILURE() << sym << " not shown";
    return none;
  }
  std::vector<bool> gone() {
    std::vector<bool> out;
    for (const HeldRow<SymbolRow>* h : held_rows(app().pane())) out.push_back(h->gone);
    return out;
  }

  Shared shared_{3};
  MessageReader reader_;
  std::vector<SymbolRow> rows_;
};

TEST_F(Freeze, HoldsSetAndOrderWhileValuesUpdateAndLetsGoOnSpaceAgain) {
  toggle_freeze(app());
  ASSERT_NE(frozen_table(app().pane()), nullptr);
  // CCC would now lead, DDD would enter and AAA would drop out of the cap of 3.
  feed(feed_message("update", {row("CCC", 900, 12.5), row("DDD", 800), row("AAA", 1, 11.0)}));
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"AAA", "BBB", "CCC"}));
  EXPECT_EQ(shown("CCC").vol, 900);
  EXPECT_EQ(shown("CCC").last, 12.5);
  EXPECT_EQ(shown("AAA").vol, 1);
  EXPECT_EQ(gone(), (std::vector<bool>{false, false, false}));

  toggle_freeze(app());
  EXPECT_EQ(frozen_table(app().pane()), nullptr);
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"CCC", "DDD", "BBB"}));
}

TEST_F(Freeze, ARowWhoseSymbolLeavesKeepsItsLastValuesUntilItComesBack) {
  feed(feed_message("update", {row("BBB", 250, 20.0)}));
  toggle_freeze(app());
  feed(feed_message("update", {row("BBB", 260, 21.0)}));  // its last values before it leaves
  feed(feed_message("snapshot", {row("AAA", 300), row("CCC", 100), row("EEE", 999)}));
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"AAA", "BBB", "CCC"}));
  EXPECT_EQ(shown("BBB").vol, 260);
  EXPECT_EQ(shown("BBB").last, 21.0);
  EXPECT_EQ(gone(), (std::vector<bool>{false, true, false}));

  feed(feed_message("update", {row("BBB", 270, 22.0)}));
  EXPECT_EQ(gone(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(shown("BBB").vol, 270);
}

TEST_F(Freeze, SearchAndScrollingWorkOnTheHeldRows) {
  toggle_freeze(app());
  feed(feed_message("update", {row("ABX", 5000)}));  // matches the search below, but is not held
  app().pane().search = "b";
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"BBB"}));
  EXPECT_EQ(total_rows(app(), app().pane()), 1u);
  app().pane().search.clear();
  EXPECT_EQ(total_rows(app(), app().pane()), 3u);  // what bounds the scroll keys
}

TEST_F(Freeze, ANewSortReordersTheHeldRowsOnceAndTheViewsOrderRestoresTheFrozenOne) {
  toggle_freeze(app());
  feed(feed_message("update", {row("AAA", 300, 5.0), row("BBB", 200, 30.0), row("CCC", 100, 20.0)}));
  app().pane().scroll = 2;
  sort_next_column(app());  // Last, largest first, at the values now
  EXPECT_EQ(app().pane().scroll, 0u);
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"BBB", "CCC", "AAA"}));
  feed(feed_message("update", {row("AAA", 300, 50.0)}));  // would lead now: the order holds
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"BBB", "CCC", "AAA"}));
  reverse_sort(app());
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"CCC", "BBB", "AAA"}));
  for (std::size_t i = 0; i < kSymbolSortColumns.size(); ++i) sort_next_column(app());
  EXPECT_EQ(app().pane().sorts[0], ColumnSort{});
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"AAA", "BBB", "CCC"}));
  EXPECT_NE(frozen_table(app().pane()), nullptr);
}

TEST_F(Freeze, FreezingASortedViewHoldsItsSortedRows) {
  sort_next_column(app());
  sort_next_column(app());
  sort_next_column(app());  // Vol
  reverse_sort(app());      // smallest first
  toggle_freeze(app());
  feed(feed_message("update", {row("CCC", 900)}));
  EXPECT_EQ(syms(get_rows(app(), app().pane())), (Names{"CCC", "BBB", "AAA"}));
}

TEST_F(Freeze, AnotherViewLetsGoTheSameViewDoesNot) {
  toggle_freeze(app());
  app().pane().scroll = 1;
  select_view(app(), 0);
  EXPECT_NE(frozen_table(app().pane()), nullptr);
  EXPECT_EQ(app().pane().scroll, 0u);
  select_view(app(), 1);
  EXPECT_FALSE(app().pane().frozen.has_value());
  select_view(app(), 0);
  EXPECT_EQ(frozen_table(app().pane()), nullptr);
}

TEST_F(Freeze, AFrozenViewIsOnlyTheViewItWasFrozenOn) {
  toggle_freeze(app());
  app().pane().tab = 1;  // not through select_view: the freeze does not follow
  EXPECT_EQ(frozen_table(app().pane()), nullptr);
  EXPECT_TRUE(held_rows(app().pane()).empty());
  EXPECT_EQ(total_rows(app(), app().pane()), 0u);  // no gainers: the rows have no chg
}

TEST_F(Freeze, TheAfterHoursListFreezesAndFollowsItsNextLists) {
  feed(feed_message("afterhours", {ah_row("AH1", 1.0), ah_row("AH2", 2.0), ah_row("AH3", 3.0)}));
  select_view(app(), kAfterHoursTab);
  toggle_freeze(app());
  feed(feed_message("afterhours", {ah_row("AH3", 30.0), ah_row("AH9", 9.0), ah_row("AH1", 10.0)}));
  feed(feed_message("update", {row("AAA", 1)}));  // symbol rows change nothing here
  const std::vector<AhRow> rows = get_ah_rows(app(), app().pane());
  EXPECT_EQ(syms(rows), (Names{"AH1", "AH2", "AH3"}));
  EXPECT_EQ(rows[0].last, 10.0);
  EXPECT_EQ(rows[1].last, 2.0);
  EXPECT_EQ(rows[2].last, 30.0);
  std::vector<bool> gone;
  for (const HeldRow<AhRow>* h : held_ah_rows(app().pane())) gone.push_back(h->gone);
  EXPECT_EQ(gone, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(total_rows(app(), app().pane()), 3u);
}

TEST_F(Freeze, TheWatchViewSortsAndFreezesLikeTheOthers) {
  for (const char* sym : {"CCC", "AAA", "BBB"}) toggle_watch(app(), sym);
  select_view(app(), kWatchTab);
  EXPECT_EQ(view_symbols(app(), app().pane()), (Names{"CCC", "AAA", "BBB"}));  // the order watched
  for (int i = 0; i < 3; ++i) sort_next_column(app());           // Vol, largest first
  EXPECT_EQ(view_symbols(app(), app().pane()), (Names{"AAA", "BBB", "CCC"}));
  toggle_freeze(app());
  feed(feed_message("update", {row("CCC", 900)}));
  feed(feed_message("snapshot", {row("AAA", 300), row("CCC", 900)}));  // BBB leaves
  EXPECT_EQ(view_symbols(app(), app().pane()), (Names{"AAA", "BBB", "CCC"}));
  EXPECT_EQ(gone(), (std::vector<bool>{false, true, false}));
  toggle_freeze(app());
  EXPECT_EQ(view_symbols(app(), app().pane()), (Names{"CCC", "AAA", "BBB"}));  // BBB's kept row last, vol 200
}

TEST_F(Freeze, TheDetailMovesAlongTheRowsAsShownAndKeepsAGoneRowsLastValues) {
  sort_next_column(app());
  sort_next_column(app());
  sort_next_column(app());
  reverse_sort(app());  // Vol, smallest first: CCC, BBB, AAA
  toggle_freeze(app());
  open_detail(app(), "CCC");
  move_detail(app(), 1);
  EXPECT_EQ(app().detail, "BBB");
  feed(feed_message("update", {row("BBB", 250, 20.0)}));
  feed(feed_message("snapshot", {row("AAA", 300), row("CCC", 100)}));
  // Not watched nor the detail's when it left: the frozen table still has its last values.
  close_detail(app());
  const std::optional<SymbolRow> held = tracked_row(app(), "BBB");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->vol, 250);
  EXPECT_EQ(held->last, 20.0);
  toggle_freeze(app());
  EXPECT_FALSE(tracked_row(app(), "BBB"));
}

}  // namespace
}  // namespace tickerloom
