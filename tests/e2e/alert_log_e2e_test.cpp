// The alert log in the real client against the simulator, with more alerts than the 120x30 pane
// shows: the keys scroll it, its border says which alerts are shown, alerts that come in while
// it is scrolled leave the ones on screen in place, and it opens again at the newest.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace alert_log_e2e_test {

using namespace std::chrono_literals;

// The screen line of the log box's bottom border on a 120x30 pane: a box of all 30 lines.
constexpr int kBorderRow = 29;
// The first and the last alert lines inside it, below the top border and the header.
constexpr int kFirstAlertRow = 2;
constexpr int kLastAlertRow = 28;

// "AL00", "AL01", …
std::string sym_of(int i) { return std::string("AL") + (i < 10 ? "0" : "") + std::to_string(i); }

// Rows AL<from> to AL<to - 1> with high-of-day count hodc; volumes fall in that order.
std::vector<std::string> rows(int from, int to, int hodc) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) {
    out.push_back(R"({"sym":")" + sym_of(i) + R"(","last":10.5,"chg":1.5,"vol":)" + std::to_string(100000 - i) +
                  R"(,"rvol":2.5,"hod":20,"hodc":)" + std::to_string(hodc) + R"(,"dvol":1000,"tc":5,"vpm":2})");
  }
  return out;
}

class AlertLogE2E : public ClientOnQuietSim {
 protected:
  void SetUp() override { start_with(rows(0, 42, 1)); }

  std::string border() const { return line_at(*s_, kBorderRow); }
  // Whether line row of the screen shows sym's alert.
  bool alert_at(int row, const std::string& sym) const {
    return line_at(*s_, row).find(sym + "    new high") != std::string::npos;
  }
  // Waits until the log's border names which alerts it shows.
  bool border_says(const std::string& shown) const {
    return TmuxSession::wait_for([&] { return border().find("└ " + shown + " ─") != std::string::npos; }, 3s);
  }
};

TEST_F(AlertLogE2E, TheKeysScrollThroughEveryAlertAndNewOnesKeepTheWindowInPlace) {
  s_->send_keys({"a"});
  ASSERT_TRUE(shows("alerts on")) << s_->capture();
  // Forty new highs at once, AL39 the newest: more than the 27 alert lines of the box.
  send(feed_message("update", rows(0, 40, 2)));
  ASSERT_TRUE(shows("new high")) << s_->capture();
  s_->send_text("!");
  ASSERT_TRUE(border_says("1–27 of 40")) << s_->capture();
  EXPECT_TRUE(alert_at(kFirstAlertRow, "AL39")) << s_->capture();
  EXPECT_TRUE(alert_at(kLastAlertRow, "AL13")) << s_->capture();

  s_->send_keys({"j"});
  ASSERT_TRUE(border_says("2–28 of 40")) << s_->capture();
  s_->send_keys({"Down"});
  ASSERT_TRUE(border_says("3–29 of 40")) << s_->capture();
  s_->send_keys({"NPage"});
  ASSERT_TRUE(border_says("14–40 of 40")) << s_->capture();
  EXPECT_TRUE(alert_at(kLastAlertRow, "AL00")) << "the oldest on the last line: " << s_->capture();
  s_->send_keys({"NPage", "j"});
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(border_says("14–40 of 40")) << "stops at the oldest: " << s_->capture();
  s_->send_keys({"k"});
  ASSERT_TRUE(border_says("13–39 of 40")) << s_->capture();
  EXPECT_TRUE(alert_at(kFirstAlertRow, "AL27")) << s_->capture();

  // Two more alerts while scrolled: the same alerts stay on screen, counted two further down.
  send(feed_message("update", rows(40, 42, 2)));
  ASSERT_TRUE(border_says("15–41 of 42")) << s_->capture();
  EXPECT_TRUE(alert_at(kFirstAlertRow, "AL27")) << s_->capture();

  s_->send_keys({"PPage", "Up"});
  ASSERT_TRUE(border_says("1–27 of 42")) << s_->capture();
  EXPECT_TRUE(alert_at(kFirstAlertRow, "AL41")) << s_->capture();

  // Closed and opened again: at the newest, whatever the scroll was.
  s_->send_keys({"NPage"});
  ASSERT_TRUE(border_says("16–42 of 42")) << s_->capture();
  s_->send_keys({"Escape"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s_->capture().find("┌ Alerts ") == std::string::npos; }, 3s))
      << s_->capture();
  EXPECT_NE(s_->capture().find("  1/42"), std::string::npos) << "the table did not scroll: " << s_->capture();
  std::this_thread::sleep_for(200ms);  // so that the ! is not read as Alt+! with the Escape
  s_->send_text("!");
  ASSERT_TRUE(border_says("1–27 of 42")) << s_->capture();
}

}  // namespace
}  // namespace e2e
