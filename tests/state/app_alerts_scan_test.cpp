// Alerts under a scan: new highs only of symbols that pass it, and a symbol alerting once
// when an update makes it pass.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "state/app_alerts.hpp"
#include "state/parse.hpp"
#include "state/scan.hpp"
#include "support/feed_message.hpp"
#include "support/alert_names.hpp"

namespace tickerloom {

using test::feed_message;
namespace {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

const SteadyTime t0 = SteadyTime{} + 1000s;

std::string row(const std::string& sym, double last, int hodc, double rvol) {
  return R"({"sym":")" + sym + R"(","last":)" + std::to_string(last) + R"(,"chg":2.5,"vol":100,"rvol":)" +
         std::to_string(rvol) + R"(,"hod":11,"hodc":)" + std::to_string(hodc) + R"(,"dvol":1000,"tc":5,"vpm":2})";
}

// IN passes "rvol>=2", OUT does not.
class ScanAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    apply(feed_message("snapshot", {row("IN", 7.0, 1, 3.0), row("OUT", 5.0, 1, 1.0)}), t0);
    set_alerts(app, true);
    set_scan(app, *parse_scan("rvol>=2"));
  }
  void apply(const std::string& text, SteadyTime when) {
    ASSERT_TRUE(reader.read(text)) << text;
    apply_message(app, reader.message(), AlertTime{when, "10:00:00"});
  }
  std::vector<std::string> logged() const { return test::logged(app.alerts); }
  App app{50};
  MessageReader reader;
};

TEST_F(ScanAlerts, NewHighsOnlyOfSymbolsThatPass) {
  apply(feed_message("update", {row("IN", 7.0, 2, 3.0), row("OUT", 5.0, 2, 1.0)}), t0 + 1s);
  EXPECT_EQ(logged(), (Names{"IN new high"}));
  // Cleared, the whole market alerts again (OUT's cool-down never ran).
  set_scan(app, std::nullopt);
  apply(feed_message("update", {row("OUT", 5.0, 3, 1.0)}), t0 + 2s);
  EXPECT_EQ(logged(), (Names{"OUT new high", "IN new high"}));
}

TEST_F(ScanAlerts, ASymbolEnteringAlertsOnceWithItsPrice) {
  apply(feed_message("update", {row("OUT", 7.42, 1, 2.5)}), t0 + 1s);
  ASSERT_EQ(logged(), (Names{"OUT enters scan"}));
  EXPECT_DOUBLE_EQ(app.alerts.log().front().last, 7.42);
  EXPECT_TRUE(row_highlighted(app, "OUT", t0 + 2s));
  EXPECT_TRUE(app.alerts.take_bell(t0 + 1s));
  ASSERT_NE(app.alerts.on_border(t0 + 1s), nullptr);
  // Still passing: no second alert; out and back within the cool-down: none either.
  apply(feed_message("update", {row("OUT", 7.5, 1, 2.6)}), t0 + 2s);
  apply(feed_message("update", {row("OUT", 7.5, 1, 1.0)}), t0 + 3s);
  apply(feed_message("update", {row("OUT", 7.5, 1, 2.6)}), t0 + 4s);
  EXPECT_EQ(logged(), (Names{"OUT enters scan"}));
  // After the cool-down, entering again alerts again.
  apply(feed_message("update", {row("OUT", 7.5, 1, 1.0)}), t0 + 70s);
  apply(feed_message("update", {row("OUT", 7.5, 1, 2.6)}), t0 + 71s);
  EXPECT_EQ(logged(), (Names{"OUT enters scan", "OUT enters scan"}));
}

TEST_F(ScanAlerts, ANewSymbolThatPassesEntersAndSymbolsPassingAlreadyNeverDo) {
  // IN passed when the scan was applied: an update that keeps it passing is no entry.
  apply(feed_message("update", {row("IN", 7.5, 1, 3.5), row("NEW", 3.0, 0, 2.0), row("NEW2", 3.0, 0, 1.0)}), t0 + 1s);
  EXPECT_EQ(logged(), (Names{"NEW enters scan"}));
}

TEST_F(ScanAlerts, NothingEntersWithAlertsOffWithoutAScanOrByASnapshot) {
  apply(feed_message("snapshot", {row("IN", 7.0, 1, 3.0), row("OUT", 5.0, 1, 2.5)}), t0 + 1s);
  EXPECT_TRUE(logged().empty());
  set_scan(app, *parse_scan("rvol>=3"));
  apply(feed_message("update", {row("OUT", 5.0, 1, 2.6)}), t0 + 2s);  // still failing rvol>=3
  set_alerts(app, false);
  apply(feed_message("update", {row("OUT", 5.0, 1, 4.0)}), t0 + 3s);
  set_alerts(app, true);
  set_scan(app, std::nullopt);
  apply(feed_message("update", {row("OUT", 5.0, 1, 1.0)}), t0 + 4s);
  apply(feed_message("update", {row("OUT", 5.0, 1, 4.0)}), t0 + 5s);
  EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace tickerloom
