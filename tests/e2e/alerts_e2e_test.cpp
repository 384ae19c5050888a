// Alerts in the real client against the simulator, on rows the tests send themselves: off at
// start and invisible; on, a new high rings the bell (tmux's bell flag), reverses the row and
// writes the border text, once a minute per symbol; a snapshot stays silent; a symbol pushed
// into the top 10 alerts once; the log overlay lists the alerts.

#include <cctype>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace alerts_e2e_test {

using namespace std::chrono_literals;

// Screen lines of a 120x30 pane: the summary panel's bottom border, the first table row.
constexpr int kBorderRow = 5;
constexpr int kFirstTableRow = 10;

// Whether an SGR sequence of a styled line switches reverse video on (parameter 7, not inside
// a colour's parameters).
bool has_reverse(const std::string& styled) {
  for (std::size_t at = styled.find("\x1b["); at != std::string::npos; at = styled.find("\x1b[", at + 2)) {
    const std::size_t end = styled.find_first_of("ABCDEFGHJKSTfmhlsu", at + 2);
    if (end == std::string::npos || styled[end] != 'm') continue;
    std::vector<std::string> params;
    std::istringstream in(styled.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(in, p, ';');) params.push_back(p);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if ((params[i] == "38" || params[i] == "48") && i + 1 < params.size()) {
        i += params[i + 1] == "2" ? 4 : 2;  // 38;2;r;g;b or 38;5;n
      } else if (params[i] == "7") {
        return true;
      }
    }
  }
  return false;
}

// The styled screen line that shows sym's table row, or "" when none does.
std::string styled_row_of(const TmuxSession& s, const std::string& sym) {
  const auto plain = screen_lines(s);
  const auto styled = screen_lines(s, true);
  for (std::size_t i = kFirstTableRow; i < plain.size() && i < styled.size(); ++i) {
    if (plain[i].find("│ " + sym + " ") != std::string::npos) return styled[i];
  }
  return "";
}

bool row_reversed(const TmuxSession& s, const std::string& sym) { return has_reverse(styled_row_of(s, sym)); }

// Whether text is a time of day as the alerts show it, HH:MM:SS.
bool is_clock(const std::string& text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return text.substr(0, 2) < "24" && text.substr(3, 2) < "60" && text.substr(6, 2) < "61";
}

// One feed row: sym with the given volume, last price and high-of-day count.
std::string row(const std::string& sym, long vol, double last = 10.0, int hodc = 1) {
  char price[32];
  std::snprintf(price, sizeof price, "%.2f", last);
  return R"({"sym":")" + sym + R"(","last":)" + price + R"(,"chg":1.5,"vol":)" + std::to_string(vol) +
         R"(,"rvol":2.5,"hod":20,"hodc":)" + std::to_string(hodc) + R"(,"dvol":1000,"tc":5,"vpm":2})";
}

// Eleven symbols TKA..TKK with falling volumes: the "1:Volume" view lists them in that order,
// TKK eleventh, just outside the top 10.
std::vector<std::string> eleven_rows() {
  std::vector<std::string> rows;
  for (int i = 0; i < 11; ++i) rows.push_back(row(std::string("TK") + static_cast<char>('A' + i), 11000 - 1000 * i));
  return rows;
}

class AlertsE2E : public ClientOnQuietSim {
 protected:
  void SetUp() override { start_with(eleven_rows()); }

  void alerts_on() {
    s_->send_keys({"a"});
    ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kBorderRow).starts_with("└ alerts on ─"); }, 3s))
        << s_->capture();
  }
  // The alert log's lines that name sym with event, as the overlay shows it.
  int logged(const std::string& sym, const std::string& event) const {
    int n = 0;
    for (const std::string& line : screen_lines(*s_)) {
      if (line.find(sym + "     " + event) != std::string::npos) ++n;
    }
    return n;
  }
};

TEST_F(AlertsE2E, OffAtStartAnUpdateRaisingTheHighChangesNothingButTheRow) {
  const std::string border = line_at(*s_, kBorderRow);
  EXPECT_TRUE(border.starts_with("└──")) << border;
  send(feed_message("update", {row("TKC", 9000, 12.34, 2)}));
  ASSERT_TRUE(shows("12.34")) << s_->capture();
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(s_->bell_flag());
  EXPECT_EQ(line_at(*s_, kBorderRow), border);
  EXPECT_FALSE(has_reverse(s_->capture(true))) << s_->capture(true);
  EXPECT_EQ(s_->capture().find("alerts on"), std::string::npos);
}

TEST_F(AlertsE2E, ANewHighRingsReversesTheRowWritesTheBorderAndOnlyOnceAMinute) {
  alerts_on();
  EXPECT_FALSE(s_->bell_flag());
  EXPECT_FALSE(row_reversed(*s_, "TKC"));

  send(feed_message("update", {row("TKC", 9000, 12.34, 2)}));
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s_->bell_flag(); }, 3s)) << s_->capture();
  EXPECT_TRUE(row_reversed(*s_, "TKC")) << styled_row_of(*s_, "TKC");
  EXPECT_FALSE(row_reversed(*s_, "TKB")) << styled_row_of(*s_, "TKB");
  const std::string border = line_at(*s_, kBorderRow);
  const std::string prefix = "└ TKC new high 12.34 ";
  ASSERT_TRUE(border.starts_with(prefix)) << border;
  EXPECT_TRUE(is_clock(border.substr(prefix.size(), 8))) << border;
  EXPECT_EQ(border.substr(prefix.size() + 8, 4), " ─") << border;
  EXPECT_NE(border.find(" v0."), std::string::npos) << "the version stays: " << border;

  // Another new high of TKC within the minute: no bell, no second alert.
  s_->clear_bell_flag();
  ASSERT_FALSE(s_->bell_flag());
  send(feed_message("update", {row("TKC", 9000, 12.56, 3)}));
  ASSERT_TRUE(shows("12.56")) << s_->capture();
  std::this_thread::sleep_for(3s);  // past the bell's 2 seconds (a held-back bell rings) and the row's 3
  EXPECT_FALSE(s_->bell_flag());
  // The reverse video has ended (3 s after the first alert; under a sanitizer on a busy machine
  // the frame that shows it may come a moment later), the border still names the first alert (30 s).
  EXPECT_TRUE(TmuxSession::wait_for([&] { return !row_reversed(*s_, "TKC"); }, 2s)) << styled_row_of(*s_, "TKC");
  EXPECT_NE(line_at(*s_, kBorderRow).find("TKC new high 12.34"), std::string::npos) << line_at(*s_, kBorderRow);

  // Another symbol still alerts, so the bell flag can tell.
  send(feed_message("update", {row("TKD", 8000, 11.11, 2)}));
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s_->bell_flag(); }, 3s)) << s_->capture();
  ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kBorderRow).starts_with("└ TKD new high 11.11 "); },
                                    3s))
      << line_at(*s_, kBorderRow);

  s_->send_text("!");
  ASSERT_TRUE(shows("┌ Alerts ")) << s_->capture();
  EXPECT_EQ(logged("TKC", "new high"), 1) << s_->capture();
  EXPECT_EQ(logged("TKD", "new high"), 1) << s_->capture();
}

TEST_F(AlertsE2E, ASnapshotRaisingTheHighStaysSilent) {
  alerts_on();
  auto rows = eleven_rows();
  rows[2] = row("TKC", 9000, 13.57, 5);    // a higher count
  rows[10] = row("TKK", 50000, 10.0, 1);  // and the eleventh on top
  send(feed_message("snapshot", rows));
  ASSERT_TRUE(shows("13.57")) << s_->capture();
  // The simulator's own market, as a reconnect would bring it.
  ASSERT_TRUE(sim_->command("snapshot"));
  ASSERT_TRUE(shows("600 symbols")) << s_->capture();
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(s_->bell_flag());
  EXPECT_TRUE(line_at(*s_, kBorderRow).starts_with("└ alerts on ─")) << line_at(*s_, kBorderRow);
  EXPECT_FALSE(has_reverse(s_->capture(true))) << s_->capture(true);
  s_->send_text("!");
  ASSERT_TRUE(shows("No alerts yet.")) << s_->capture();
}

TEST_F(AlertsE2E, ASymbolPushedIntoTheTopTenAlertsOnceAndTheLogListsTheAlerts) {
  alerts_on();
  // TKK, eleventh, goes first: it entered the top 10.
  send(feed_message("update", {row("TKK", 20000)}));
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s_->bell_flag(); }, 3s)) << s_->capture();
  EXPECT_NE(line_at(*s_, kFirstTableRow).find("TKK"), std::string::npos) << s_->capture();
  EXPECT_TRUE(row_reversed(*s_, "TKK")) << styled_row_of(*s_, "TKK");
  EXPECT_TRUE(line_at(*s_, kBorderRow).starts_with("└ TKK top 10 10.00 ")) << line_at(*s_, kBorderRow);

  // Back to eleventh (TKJ comes back into the top 10 and alerts), then first again: TKK
  // entered twice within the minute and alerts once.
  send(feed_message("update", {row("TKK", 500)}));
  ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kBorderRow).starts_with("└ TKJ top 10 "); }, 3s))
      << s_->capture();
  send(feed_message("update", {row("TKK", 30000)}));
  ASSERT_TRUE(shows("30K")) << s_->capture();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(line_at(*s_, kBorderRow).starts_with("└ TKJ top 10 ")) << line_at(*s_, kBorderRow);

  // The log, newest first; no other key acts while it is open.
  s_->send_text("!");
  ASSERT_TRUE(shows("┌ Alerts ")) << s_->capture();
  const std::string log = s_->capture();
  EXPECT_EQ(logged("TKK", "top 10"), 1) << log;
  EXPECT_EQ(logged("TKJ", "top 10"), 1) << log;
  EXPECT_LT(log.find("TKJ     top 10"), log.find("TKK     top 10")) << log;
  s_->send_keys({"3", "a", "j", "C-c"});
  std::this_thread::sleep_for(400ms);
  EXPECT_NE(s_->capture().find("┌ Alerts "), std::string::npos) << s_->capture();
  EXPECT_EQ(s_->exit_status(), -1);
  s_->send_text("!");
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s_->capture().find("┌ Alerts ") == std::string::npos; }, 3s))
      << s_->capture();
  EXPECT_TRUE(line_at(*s_, kBorderRow).starts_with("└ TKJ top 10 ")) << "alerts still on";
  EXPECT_NE(line_at(*s_, kFirstTableRow).find("TKK"), std::string::npos) << "still the volume view: " << s_->capture();
  EXPECT_NE(s_->capture().find("  1/11"), std::string::npos) << "not scrolled: " << s_->capture();
}

}  // namespace
}  // namespace e2e
