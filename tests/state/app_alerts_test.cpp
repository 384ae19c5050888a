// Alerts in the state: updates raise new highs only while alerts are on, a snapshot never
// alerts and starts the top rows afresh, top rows drawn from other rows than the state's are
// passed over, and turning alerts off ends their marks.

#include "state/app_alerts.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "state/parse.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/feed_message.hpp"
#include "support/alert_names.hpp"

namespace tickerloom {
namespace app_alerts_test {

using test::feed_message;

using namespace std::chrono_literals;

// A fixed start well past the clock's epoch. Tests add offsets to it, so cooldowns and the ends of
// marks don't depend on how fast the test runs.
const SteadyTime t0 = SteadyTime{} + 1000s;

// Builds one feed row as JSON text. Only the count, the high and the volume vary; last, chg and
// rvol stay at 10.5, 2.5 and 1.5, which the log checks rely on. The symbol is pasted in unescaped,
// so it must hold no quotes or backslashes.
std::string row(const std::string& sym, int hodc, double hod = 11.0, long vol = 100) {
  return R"({"sym":")" + sym + R"(","last":10.5,"chg":2.5,"vol":)" + std::to_string(vol) +
         R"(,"rvol":1.5,"hod":)" + std::to_string(hod) + R"(,"hodc":)" + std::to_string(hodc) +
         R"(,"dvol":1000,"tc":5,"vpm":2})";
}

// Each test starts from a snapshot in which AAA and BBB have count 1 and high 11. Alerts are off
// at that point, so a test that expects any must turn them on first.
class AppAlerts : public ::testing::Test {
 protected:
  void SetUp() override { apply(feed_message("snapshot", {row("AAA", 1), row("BBB", 1)}), t0); }

  // A failed ASSERT leaves only this helper: the message is then not applied, but the calling test
  // runs on.
  void apply(const std::string& text, SteadyTime when) {
    ASSERT_TRUE(reader.read(text)) << text;
    apply_message(app, reader.message(), AlertTime{when, "10:00:00"});
  }
  // Newest first, so of two alerts raised by one message the later row's comes first.
  std::vector<std::string> logged() const { return test::logged(app.alerts); }

  App app{50};
  MessageReader reader;
};

using Names = std::vector<std::string>;

TEST_F(AppAlerts, UpdatesRaiseNewHighsOnlyWhileAlertsAreOn) {
  apply(feed_message("update", {row("AAA", 2)}), t0 + 1s);
  EXPECT_TRUE(app.alerts.log().empty()) << "off at start";

  set_alerts(app, true);
  // AAA rises from 2 to 3, because the update sent while alerts were off was still stored. BBB
  // keeps count 1 and alerts through its high alone, from 11 to 12.
  apply(feed_message("update", {row("AAA", 3), row("BBB", 1, 12.0), row("NEW", 9)}), t0 + 2s);
  // AAA's count rose and BBB's high; NEW replaces no row, so it has no high to break.
  EXPECT_EQ(logged(), (Names{"BBB new high", "AAA new high"}));
  // The back of the log is the oldest alert, here AAA's, as its row came first in the message.
  const Alert& aaa = app.alerts.log().back();
  EXPECT_EQ(aaa.last, 10.5);
  EXPECT_EQ(aaa.chg, 2.5);
  EXPECT_EQ(aaa.rvol, 1.5);
  EXPECT_EQ(aaa.clock, "10:00:00");
  EXPECT_EQ(app.symbols.find("AAA").value().hodc, 3u) << "the update still applies";

  set_alerts(app, false);
  // NEW has had a row with count 9 since the last update, so this rise to 10 would be a new high;
  // only the switch holds it back.
  apply(feed_message("update", {row("NEW", 10)}), t0 + 3s);
  EXPECT_EQ(app.alerts.log().size(), 2u);
}

TEST_F(AppAlerts, ASnapshotNeverAlertsAndStartsTheTopRowsAfresh) {
  set_alerts(app, true);
  // Gives the top rows a baseline of AAA alone. Had the snapshot left it in place, BBB and CCC
  // would count as entries further down.
  ASSERT_FALSE(check_shown_top(app, {ShownTop{0, "", app.symbols.version(), {"AAA"}}}, AlertTime{t0, ""}));

  // The counts and highs of AAA and BBB both rise here, which in an update would raise two alerts.
  apply(feed_message("snapshot", {row("AAA", 7, 20.0), row("BBB", 7, 20.0), row("CCC", 7)}), t0 + 1s);
  EXPECT_TRUE(app.alerts.log().empty());
  EXPECT_FALSE(app.alerts.take_bell(t0 + 1s));
  // The first top rows after the snapshot are a baseline, though BBB and CCC are new in them.
  EXPECT_FALSE(check_shown_top(app, {ShownTop{0, "", app.symbols.version(), {"AAA", "BBB", "CCC"}}},
                               AlertTime{t0 + 1s, ""}));
  EXPECT_TRUE(app.alerts.log().empty());
}

TEST_F(AppAlerts, TopRowsOfOtherRowsOrAnotherViewArePassedOver) {
  set_alerts(app, true);
  // No message is applied after this, so the state stays at this version and drawn + 1 is sure to
  // mismatch.
  const std::uint64_t drawn = app.symbols.version();
  ASSERT_FALSE(check_shown_top(app, {ShownTop{0, "", drawn, {"AAA"}}}, AlertTime{t0, ""}));
  struct Case {
    const char* name;
    ShownTop shown;
  };
  // Each case lists BBB as well as AAA. If one were taken as the baseline, BBB would already be
  // known and the last frame could not alert on it.
  const Case stale[] = {
      {"rows changed since the frame", {0, "", drawn + 1, {"AAA", "BBB"}}},
      {"another view", {1, "", drawn, {"AAA", "BBB"}}},
      {"another search", {0, "B", drawn, {"AAA", "BBB"}}},
  };
  for (const Case& c : stale) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(check_shown_top(app, {c.shown}, AlertTime{t0 + 1s, ""}));
  }
  // None of them became the baseline: the frame of the state's rows still compares with AAA.
  EXPECT_TRUE(check_shown_top(app, {ShownTop{0, "", drawn, {"AAA", "BBB"}}}, AlertTime{t0 + 2s, ""}));
  EXPECT_EQ(logged(), (Names{"BBB top 10"}));

  set_alerts(app, false);
  EXPECT_FALSE(check_shown_top(app, {ShownTop{0, "", drawn, {"CCC"}}}, AlertTime{t0 + 3s, ""}));
}

TEST_F(AppAlerts, TurningAlertsOffEndsTheMarksAndOnStartsTheTopRowsAfresh) {
  set_alerts(app, true);
  apply(feed_message("update", {row("AAA", 2)}), t0 + 1s);
  ASSERT_TRUE(row_highlighted(app, "AAA", t0 + 1s));
  const AlertDisplay on = alert_display(app, t0 + 1s);
  EXPECT_TRUE(on.on_border);

  set_alerts(app, false);
  EXPECT_EQ(alert_display(app, t0 + 1s), AlertDisplay{});
  // Asked of the alerts directly, so the answer can't come from the switch being off. One raised
  // at this same time would still be within its three seconds.
  EXPECT_FALSE(app.alerts.highlighted(app.symbols.id_of("AAA").value(), t0 + 1s)) << "the highlight ended";
  EXPECT_FALSE(app.alerts.take_bell(t0 + 1s)) << "the bell not yet rung is dropped";

  set_alerts(app, true);
  // No time has passed since the alert, so its thirty seconds on the border can't have run out;
  // only the clearing explains the absence.
  EXPECT_FALSE(alert_display(app, t0 + 1s).on_border) << "the border text does not come back";
  ASSERT_FALSE(check_shown_top(app, {ShownTop{0, "", app.symbols.version(), {"AAA"}}}, AlertTime{t0 + 2s, ""}));
  // Off and on with no frame in between: the toggle alone has to drop the baseline of AAA set just
  // above.
  set_alerts(app, false);
  set_alerts(app, true);
  EXPECT_FALSE(check_shown_top(app, {ShownTop{0, "", app.symbols.version(), {"AAA", "BBB"}}}, AlertTime{t0 + 3s, ""}))
      << "a baseline again after the toggle";
}

TEST_F(AppAlerts, ANewSortAFreezeOrAVisitToAnotherViewStartsTheTopRowsAfresh) {
  set_alerts(app, true);
  const std::uint64_t drawn = app.symbols.version();
  struct Case {
    const char* name;
    void (*change)(App&);
  };
  // The cases run in order on one app. The second toggle_freeze undoes the first, and the last
  // case ends on view 0, which the frames below name.
  const Case cases[] = {
      {"s", sort_next_column},
      {"S", reverse_sort},
      {"Space freezes", toggle_freeze},
      {"Space lets go", toggle_freeze},
      // The after-hours view draws no top rows, so only the visit itself can end the baseline.
      {"to after-hours and back", [](App& a) {
         select_view(a, kAfterHoursTab);
         select_view(a, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(check_shown_top(app, {ShownTop{0, "", drawn, {"AAA"}}}, AlertTime{t0, ""}));
    c.change(app);
    // The first top rows of the new arrangement are a baseline, though BBB is new in them.
    EXPECT_FALSE(check_shown_top(app, {ShownTop{0, "", drawn, {"AAA", "BBB"}}}, AlertTime{t0 + 1s, ""}));
  }
  EXPECT_TRUE(app.alerts.log().empty());
  // Without a change, a symbol new in the top rows still alerts.
  ASSERT_FALSE(check_shown_top(app, {ShownTop{0, "", drawn, {"AAA"}}}, AlertTime{t0 + 2s, ""}));
  // This also shows that drawn still matches the state after all the changes, so the frames above
  // were quiet because they were baselines, not because they were stale.
  EXPECT_TRUE(check_shown_top(app, {ShownTop{0, "", drawn, {"AAA", "BBB"}}}, AlertTime{t0 + 2s, ""}));
}

// "S0", "S1", … with a high-of-day count of hodc each.
std::vector<std::string> numbered_rows(int from, int to, int hodc) {
  std::vector<std::string> rows;
  // The end is exclusive, so the ranges 0 to 10 and 10 to 12 share no symbol.
  for (int i = from; i < to; ++i) rows.push_back(row("S" + std::to_string(i), hodc));
  return rows;
}

TEST(AppAlertsLog, NewAlertsKeepWhatAScrolledLogShowsAndReachALogAtItsTop) {
  struct Case {
    const char* name;
    int logged;          // alerts raised before: S0.. in order, the last the newest
    bool open;
    std::size_t scroll;
    std::size_t expected;  // the log's scroll after two more alerts
  };
  // With ten alerts S9 is at index 0 and S5 at index 4; after S10 and S11 come in, S5 is at index
  // 6. In the full log, 99 plus 2 would run past the end, so the scroll stays at 99.
  const Case cases[] = {
      {"scrolled: moves with the alerts", 10, true, 4, 6},
      {"at the top: shows the newest", 10, true, 0, 0},
      {"closed: left be", 10, false, 4, 4},
      {"at the oldest of a full log: stays within it", 100, true, 99, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    MessageReader reader;
    // Two symbols more than are logged at first, since the later pair needs rows to rise from: a
    // symbol first seen in an update raises no new high.
    ASSERT_TRUE(reader.read(feed_message("snapshot", numbered_rows(0, c.logged + 2, 1))));
    apply_message(app, reader.message(), AlertTime{t0, ""});
    set_alerts(app, true);
    ASSERT_TRUE(reader.read(feed_message("update", numbered_rows(0, c.logged, 2))));
    apply_message(app, reader.message(), AlertTime{t0 + 1s, ""});
    ASSERT_EQ(app.alerts.log().size(), static_cast<std::size_t>(c.logged));
    app.alert_log_open = c.open;
    app.alert_log_scroll = c.scroll;
    // Copied before the next update, which shifts the log's entries.
    const std::string at_scroll = app.alerts.log()[c.scroll].sym;

    ASSERT_TRUE(reader.read(feed_message("update", numbered_rows(c.logged, c.logged + 2, 2))));
    apply_message(app, reader.message(), AlertTime{t0 + 2s, ""});
    EXPECT_EQ(app.alert_log_scroll, c.expected);
    // The full log is left out because its two oldest alerts, S0 and S1, drop off, so index 99
    // then holds S2 instead of S0.
    if (c.open && c.scroll > 0 && c.logged < 100) {
      EXPECT_EQ(app.alerts.log()[app.alert_log_scroll].sym, at_scroll) << "the same alert at the window's top";
    }
  }

  // So does a top-rows alert.
  App app(50);
  MessageReader reader;
  ASSERT_TRUE(reader.read(feed_message("snapshot", numbered_rows(0, 5, 1))));
  apply_message(app, reader.message(), AlertTime{t0, ""});
  set_alerts(app, true);
  ASSERT_TRUE(reader.read(feed_message("update", numbered_rows(0, 3, 2))));
  apply_message(app, reader.message(), AlertTime{t0 + 1s, ""});
  app.alert_log_open = true;
  // The log holds S2, S1, S0, so the window starts at S1; S4's entry pushes S1 to index 2.
  app.alert_log_scroll = 1;
  ASSERT_FALSE(check_shown_top(app, {ShownTop{0, "", app.symbols.version(), {"S0"}}}, AlertTime{t0 + 2s, ""}));
  ASSERT_TRUE(check_shown_top(app, {ShownTop{0, "", app.symbols.version(), {"S0", "S4"}}}, AlertTime{t0 + 2s, ""}));
  EXPECT_EQ(app.alert_log_scroll, 2u);
}

// Unlike the tests above, this one passes no AlertTime, so the clock text must come from
// apply_ws_message itself.
TEST(ApplyWsMessageAlerts, TheFeedPathDatesAlertsWithTheLocalTime) {
  Shared shared(50);
  MessageReader reader;
  apply_ws_message(shared, feed_message("snapshot", {row("AAA", 1)}), reader);
  set_alerts(shared.app, true);
  apply_ws_message(shared, feed_message("update", {row("AAA", 2)}), reader);
  ASSERT_EQ(shared.app.alerts.log().size(), 1u);
  const std::string& clock = shared.app.alerts.log().front().clock;
  // Has to stop the test on failure, as the checks below index up to position 7.
  ASSERT_EQ(clock.size(), 8u) << clock;
  // The cast matters because isdigit is undefined for negative char values.
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(clock[i]))) << clock;
  EXPECT_EQ(clock[2], ':');
  EXPECT_EQ(clock[5], ':');
  // Comparing as text works because both sides are two digits long.
  EXPECT_LT(clock.substr(0, 2), "24");
  EXPECT_LT(clock.substr(3, 2), "60");
  // The alert was stamped with the real steady clock, so the bell is asked for at the present time
  // and not at an offset from t0.
  EXPECT_TRUE(shared.app.alerts.take_bell(std::chrono::steady_clock::now()));
}

}  // namespace
}  // namespace tickerloom
