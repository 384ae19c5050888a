// Alert detection and noise control with time passed in: which row changes are new highs,
// which top rows are entries, the cooldown per symbol and event, one bell for alerts that come
// together, and how long the marks last.

#include "state/alerts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "state/symbol_map.hpp"
#include "support/alert_names.hpp"

namespace tickerloom {
namespace alerts_test {

using namespace std::chrono_literals;

const SteadyTime t0 = SteadyTime{} + 1000s;

AlertTime at(SteadyTime when, std::string clock = "09:31:00") { return AlertTime{when, std::move(clock)}; }

SymbolRow row(const std::string& sym, double hod = 10.0, std::uint32_t hodc = 1) {
  SymbolRow r;
  r.sym = sym;
  r.last = hod;
  r.hod = hod;
  r.hodc = hodc;
  r.vol = 100;
  return r;
}

using test::logged;

using Names = std::vector<std::string>;

TEST(Alerts, NewHighIsARiseOfHodcOrOfAKnownHod) {
  struct Case {
    const char* name;
    double old_hod;
    std::uint32_t old_hodc;
    double hod;
    std::uint32_t hodc;
    bool alerts;
  };
  const Case cases[] = {
      {"hodc rises", 10.0, 1, 10.0, 2, true},
      {"hod rises", 10.0, 1, 10.01, 1, true},
      {"both rise", 10.0, 1, 11.0, 2, true},
      {"hodc rises while hod falls", 10.0, 1, 9.0, 2, true},
      {"unchanged", 10.0, 1, 10.0, 1, false},
      {"hod falls", 10.0, 1, 9.5, 1, false},
      {"hodc falls (a new day)", 10.0, 5, 10.0, 0, false},
      {"first hod of the day", 0.0, 0, 10.0, 0, false},
      {"first high counted", 0.0, 0, 10.0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Alerts alerts;
    EXPECT_EQ(alerts.check_new_high(0, row("AAA", c.old_hod, c.old_hodc), row("AAA", c.hod, c.hodc), at(t0)), c.alerts);
    EXPECT_EQ(alerts.log().size(), c.alerts ? 1u : 0u);
  }
}

TEST(Alerts, EachSymbolAlertsOnceAMinutePerEvent) {
  Alerts alerts;
  SymbolMap rows;
  rows.update_rows(std::vector<SymbolRow>{row("AAA"), row("BBB")});
  // Both events of a symbol go by its id in the map.
  const auto new_high = [&](const std::string& sym, SteadyTime when) {
    return alerts.check_new_high(rows.id_of(sym).value(), row(sym, 10.0, 1), row(sym, 10.0, 2), at(when));
  };
  EXPECT_TRUE(new_high("AAA", t0));
  EXPECT_FALSE(new_high("AAA", t0 + 1s));
  EXPECT_FALSE(new_high("AAA", t0 + 59999ms));
  EXPECT_TRUE(new_high("BBB", t0 + 30s)) << "another symbol has its own cooldown";
  // The other event of the same symbol is not held back.
  alerts.check_top({ShownTop{0, "", 0, {}}}, rows, at(t0 + 30s));
  EXPECT_TRUE(alerts.check_top({ShownTop{0, "", 0, {"AAA"}}}, rows, at(t0 + 31s)));
  // A suppressed alert does not restart the cooldown.
  EXPECT_TRUE(new_high("AAA", t0 + 60s));
  EXPECT_EQ(logged(alerts), (Names{"AAA new high", "AAA top 10", "BBB new high", "AAA new high"}));
}

TEST(Alerts, TopRowsAlertOnEntryIntoTheSameViewAndSearchOnly) {
  SymbolMap rows;
  rows.update_rows(std::vector<SymbolRow>{row("A"), row("B"), row("C"), row("D"), row("E")});
  struct Step {
    const char* what;
    ShownTop shown;
    Names raised;  // all alerts so far, newest first
  };
  const Step steps[] = {
      {"the first frame is a baseline", {0, "", 1, {"A", "B", "C"}}, {}},
      {"the same rows reordered", {0, "", 2, {"C", "A", "B"}}, {}},
      {"D enters, B leaves", {0, "", 3, {"C", "A", "D"}}, {"D top 10"}},
      {"another view: a new baseline", {1, "", 3, {"E", "C"}}, {"D top 10"}},
      {"E and A enter that view", {1, "", 4, {"A", "E", "C", "B"}}, {"B top 10", "A top 10", "D top 10"}},
      {"a search: a new baseline", {1, "x", 4, {"D"}}, {"B top 10", "A top 10", "D top 10"}},
      {"a symbol without a row is passed over", {1, "x", 5, {"D", "GONE"}}, {"B top 10", "A top 10", "D top 10"}},
      {"back to the first view: a new baseline", {0, "", 6, {"E"}}, {"B top 10", "A top 10", "D top 10"}},
      {"C enters, as ever once a minute", {0, "", 7, {"E", "C"}}, {"C top 10", "B top 10", "A top 10", "D top 10"}},
  };
  Alerts alerts;
  SteadyTime now = t0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    now += 1s;
    alerts.check_top({step.shown}, rows, at(now));
    EXPECT_EQ(logged(alerts), step.raised);
  }
  // E left and comes back within the minute: its first entry was only a baseline, so it alerts
  // now; D, which alerted a few seconds ago, does not.
  alerts.check_top({ShownTop{0, "", 8, {"C"}}}, rows, at(now + 1s));
  alerts.check_top({ShownTop{0, "", 9, {"E", "D", "C"}}}, rows, at(now + 2s));
  EXPECT_EQ(logged(alerts).front(), "E top 10");
  EXPECT_EQ(logged(alerts).size(), 5u);

  // After a reset (a snapshot), the next rows are a baseline whatever they hold.
  alerts.reset_top();
  EXPECT_FALSE(alerts.check_top({ShownTop{0, "", 10, {"A", "B"}}}, rows, at(now + 120s)));
  EXPECT_TRUE(alerts.check_top({ShownTop{0, "", 11, {"A", "B", "C"}}}, rows, at(now + 121s)));
}

TEST(Alerts, OneBellForAlertsThatComeTogetherAtMostEveryTwoSeconds) {
  Alerts alerts;
  SymbolTable ids;
  EXPECT_FALSE(alerts.take_bell(t0));
  const auto raise = [&](const std::string& sym, SteadyTime when) {
    ASSERT_TRUE(alerts.check_new_high(ids.add(sym), row(sym, 10.0, 1), row(sym, 10.0, 2), at(when)));
  };
  raise("A", t0);
  raise("B", t0);
  raise("C", t0);
  EXPECT_TRUE(alerts.take_bell(t0));
  EXPECT_FALSE(alerts.take_bell(t0 + 100ms));
  // An alert within two seconds of the bell rings when the two seconds are over.
  raise("D", t0 + 1s);
  EXPECT_FALSE(alerts.take_bell(t0 + 1s));
  EXPECT_FALSE(alerts.take_bell(t0 + 1999ms));
  EXPECT_TRUE(alerts.take_bell(t0 + 2s));
  EXPECT_FALSE(alerts.take_bell(t0 + 10s));
  // A suppressed alert (cooldown) rings nothing.
  EXPECT_FALSE(alerts.check_new_high(ids.add("A"), row("A", 10.0, 2), row("A", 10.0, 3), at(t0 + 20s)));
  EXPECT_FALSE(alerts.take_bell(t0 + 20s));
}

TEST(Alerts, RowsStayReversedThreeSecondsAndTheNewestStaysOnTheBorderThirty) {
  Alerts alerts;
  SymbolTable ids;
  const SymbolId aaa = ids.add("AAA");
  const SymbolId bbb = ids.add("BBB");
  const SymbolId ccc = ids.add("CCC");
  SymbolRow before = row("AAA", 10.0, 1);
  SymbolRow after = row("AAA", 10.0, 2);
  after.last = 9.87;
  after.chg = 4.25;
  after.rvol = 3.5;
  ASSERT_TRUE(alerts.check_new_high(aaa, before, after, at(t0, "14:32:05")));
  ASSERT_TRUE(alerts.check_new_high(bbb, row("BBB", 5.0, 0), row("BBB", 5.5, 0), at(t0 + 2s, "14:32:07")));

  EXPECT_TRUE(alerts.highlighted(aaa, t0 + 2999ms));
  EXPECT_FALSE(alerts.highlighted(aaa, t0 + 3s));
  EXPECT_TRUE(alerts.highlighted(bbb, t0 + 3s));
  EXPECT_FALSE(alerts.highlighted(ccc, t0));
  EXPECT_FALSE(alerts.highlighted(ccc + 1000, t0)) << "an id above every one highlighted";

  ASSERT_NE(alerts.on_border(t0 + 31s), nullptr);
  EXPECT_EQ(alerts.on_border(t0 + 31s)->sym, "BBB");  // the newest
  EXPECT_EQ(alerts.on_border(t0 + 32s), nullptr);
  // The log keeps the figures of the row that alerted, and the time it was shown with.
  const Alert& first = alerts.log().back();
  EXPECT_EQ(first, (Alert{"AAA", AlertEvent::NewHigh, 9.87, 4.25, 3.5, t0, "14:32:05"}));

  // What the screen shows changes exactly when a mark ends.
  const AlertDisplay shown = alerts.display(t0 + 2s);
  EXPECT_EQ(alerts.display(t0 + 2999ms), shown);
  EXPECT_NE(alerts.display(t0 + 3s), shown);
  EXPECT_EQ(alerts.display(t0 + 3s), alerts.display(t0 + 4999ms));
  EXPECT_EQ(alerts.display(t0 + 5s).highlighted, 0u);
  EXPECT_TRUE(alerts.display(t0 + 31999ms).on_border);
  EXPECT_FALSE(alerts.display(t0 + 32s).on_border);

  // Ending the marks (alerts turned off) keeps the log and the cooldowns.
  ASSERT_TRUE(alerts.check_new_high(ccc, row("CCC", 5.0, 0), row("CCC", 5.0, 1), at(t0 + 40s)));
  alerts.clear_marks();
  EXPECT_FALSE(alerts.highlighted(ccc, t0 + 40s));
  EXPECT_EQ(alerts.on_border(t0 + 40s), nullptr);
  EXPECT_FALSE(alerts.take_bell(t0 + 40s));
  EXPECT_EQ(alerts.log().size(), 3u);
  EXPECT_FALSE(alerts.check_new_high(ccc, row("CCC", 5.0, 1), row("CCC", 5.0, 2), at(t0 + 41s)));
  // A highlight raised after the marks ended shows again.
  ASSERT_TRUE(alerts.check_new_high(aaa, row("AAA", 10.0, 2), row("AAA", 10.0, 3), at(t0 + 100s)));
  EXPECT_TRUE(alerts.highlighted(aaa, t0 + 101s));
}

TEST(Alerts, TheLogKeepsTheLastHundredNewestFirst) {
  Alerts alerts;
  for (int i = 0; i < 130; ++i) {
    const std::string sym = "S" + std::to_string(i);
    ASSERT_TRUE(alerts.check_new_high(static_cast<SymbolId>(i), row(sym, 1.0, 0), row(sym, 1.0, 1),
                                      at(t0 + std::chrono::seconds(i))));
  }
  ASSERT_EQ(alerts.log().size(), kAlertLogSize);
  EXPECT_EQ(alerts.log().front().sym, "S129");
  EXPECT_EQ(alerts.log().back().sym, "S30");
  // Highlights long ended are dropped as new ones come; only the last ones show.
  EXPECT_EQ(alerts.display(t0 + 129s).highlighted, 3u);
}

}  // namespace
}  // namespace tickerloom
