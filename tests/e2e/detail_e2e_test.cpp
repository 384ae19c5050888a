// The detail overlay and the watch list in the real client against the simulator, on rows the
// tests send themselves: Enter and a click open the right symbol, the arrows follow the view's
// order, the values follow the feed, a rising run of prices draws a rising line, watching and
// unwatching change the tab bar and the watch view, and 0 does nothing while nothing is watched.

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace detail_e2e_test {

using namespace std::chrono_literals;

// Screen lines of a 120x30 pane: the tab bar, the first table row (page size 19).
constexpr int kBarRow = 7;
constexpr int kFirstTableRow = 10;
constexpr int kSymbols = 30;

// The screen from the tab bar down: what the keys of these tests may change (the summary's
// border shows the feed's age, which ticks).
std::string lower_panel(const TmuxSession& s) {
  const auto lines = screen_lines(s);
  std::string out;
  for (std::size_t i = kBarRow; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

// A full left click (press and release) at a 0-based cell, as SGR mouse reports.
void click(const TmuxSession& s, int column, int row) {
  const std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
  s.send_text("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
}

// Symbol i of the market: Q00 … Q29, volumes falling in that order (the "1:Volume" order),
// changes rising with i for the odd ones (so "2:Gainers" lists Q29, Q27, … Q01).
std::string sym(int i) {
  char s[8];
  std::snprintf(s, sizeof s, "Q%02d", i);
  return s;
}

std::string row(int i, double last) {
  char price[32];
  std::snprintf(price, sizeof price, "%.2f", last);
  const int chg = i % 2 == 1 ? i : -1;
  return R"({"sym":")" + sym(i) + R"(","name":"Quill )" + std::to_string(i) + R"( Corp","last":)" + price +
         R"(,"chg":)" + std::to_string(chg) + R"(,"vol":)" + std::to_string(100000 - 1000 * i) +
         R"(,"rvol":1.5,"float":25000000,"hod":50,"hodc":1,"dvol":1000,"mcap":2500000000,"sector":"Industrials","tc":7,"vpm":2})";
}

std::vector<std::string> market_rows(int skip = -1) {
  std::vector<std::string> rows;
  for (int i = 0; i < kSymbols; ++i) {
    if (i != skip) rows.push_back(row(i, 10.0));
  }
  return rows;
}

// The block characters of a line, as their levels 0 (▁) to 7 (█), in order.
std::vector<int> spark_levels(const std::string& line) {
  static const std::string kBlocks[8] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  std::vector<int> levels;
  for (std::size_t at = 0; at < line.size();) {
    bool found = false;
    for (int level = 0; level < 8; ++level) {
      if (line.compare(at, kBlocks[level].size(), kBlocks[level]) == 0) {
        levels.push_back(level);
        at += kBlocks[level].size();
        found = true;
        break;
      }
    }
    if (!found) ++at;
  }
  return levels;
}

// Whether the styled tab bar draws label selected (black text), as the tab bar draws it.
bool tab_selected(const TmuxSession& s, const std::string& label) {
  const std::string bar = line_at(s, kBarRow, true);
  const std::size_t at = bar.find(label);
  if (at == std::string::npos) return false;
  const std::size_t previous = bar.rfind(']', at - 1);
  const std::string opening = bar.substr(previous == std::string::npos ? 0 : previous + 1,
                                         at - (previous == std::string::npos ? 0 : previous + 1));
  return opening.find("38;5;0m") != std::string::npos || opening.find("[30m") != std::string::npos;
}

class DetailE2E : public ClientOnQuietSim {
 protected:
  void SetUp() override { start_with(market_rows()); }

  bool goes(const std::string& text) const {
    return TmuxSession::wait_for([&] { return s_->capture().find(text) == std::string::npos; }, 3s);
  }
  // Waits until the detail of sym is open (its symbol on the box's top border).
  bool detail_of(const std::string& symbol) const { return shows("┌ " + symbol + " ─"); }
  // The screen line that holds text, or "".
  std::string line_with(const std::string& text) const {
    for (const std::string& line : screen_lines(*s_)) {
      if (line.find(text) != std::string::npos) return line;
    }
    return "";
  }
};

TEST_F(DetailE2E, EnterAndAClickOpenTheRightSymbol) {
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q00")) << s_->capture();
  EXPECT_NE(s_->capture().find("Quill 0 Corp"), std::string::npos) << s_->capture();
  EXPECT_NE(s_->capture().find("Industrials"), std::string::npos) << s_->capture();
  EXPECT_NE(s_->capture().find("Float      25.0M  Mkt cap    $2.5B"), std::string::npos) << s_->capture();
  EXPECT_NE(s_->capture().find("Volume #1 · Gainers - · Losers #1"), std::string::npos) << s_->capture();
  s_->send_keys({"Escape"});
  ASSERT_TRUE(goes("┌ Q00 ")) << s_->capture();

  // Scrolled by two: Enter opens the first row on screen.
  s_->send_keys({"j", "j"});
  ASSERT_TRUE(shows("  3/30")) << s_->capture();
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q02")) << s_->capture();
  s_->send_keys({"q"});  // closes it; the client goes on
  ASSERT_TRUE(goes("┌ Q02 ")) << s_->capture();
  EXPECT_EQ(s_->exit_status(), -1);

  // A click on the fourth row on screen, far to its right.
  ASSERT_NE(line_at(*s_, kFirstTableRow + 3).find("│ Q05 "), std::string::npos) << s_->capture();
  click(*s_, 110, kFirstTableRow + 3);
  ASSERT_TRUE(detail_of("Q05")) << s_->capture();
  // A click while it is open does nothing.
  click(*s_, 20, kFirstTableRow);
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(s_->capture().find("┌ Q05 ─"), std::string::npos) << s_->capture();
}

TEST_F(DetailE2E, TheArrowsFollowTheOrderOfTheViewOnScreen) {
  s_->send_keys({"2"});  // "2:Gainers": Q29, Q27, Q25, …
  ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kFirstTableRow).find("│ Q29 ") != std::string::npos; }, 3s))
      << s_->capture();
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q29")) << s_->capture();
  s_->send_keys({"Up"});  // nothing before the first
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(s_->capture().find("┌ Q29 ─"), std::string::npos) << s_->capture();
  s_->send_keys({"Down"});
  ASSERT_TRUE(detail_of("Q27")) << s_->capture();
  s_->send_keys({"j"});
  ASSERT_TRUE(detail_of("Q25")) << s_->capture();
  s_->send_keys({"k"});
  ASSERT_TRUE(detail_of("Q27")) << s_->capture();
  // Other keys do nothing while it is open: no view change, no quit.
  s_->send_keys({"1", "C-c", "0"});
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(s_->capture().find("┌ Q27 ─"), std::string::npos) << s_->capture();
  EXPECT_TRUE(tab_selected(*s_, "[2:Gainers]")) << line_at(*s_, kBarRow, true);
  EXPECT_EQ(s_->exit_status(), -1);
}

TEST_F(DetailE2E, TheValuesFollowTheFeedAndASymbolThatLeftKeepsItsLastOnes) {
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q00")) << s_->capture();
  ASSERT_NE(s_->capture().find("Last       10.00"), std::string::npos) << s_->capture();
  send(feed_message("update", {row(0, 12.34)}));
  ASSERT_TRUE(shows("Last       12.34")) << s_->capture();
  send(feed_message("snapshot", market_rows(0)));
  ASSERT_TRUE(shows("no longer in the feed")) << s_->capture();
  EXPECT_NE(s_->capture().find("Last       12.34"), std::string::npos) << s_->capture();
  EXPECT_NE(s_->capture().find("Volume - · Gainers - · Losers -"), std::string::npos) << s_->capture();
}

TEST_F(DetailE2E, ARisingRunOfPricesDrawsARisingLine) {
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q00")) << s_->capture();
  ASSERT_TRUE(shows("1 price")) << s_->capture();
  for (int step = 1; step <= 7; ++step) {
    send(feed_message("update", {row(0, 10.0 + 0.25 * step)}));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(shows("low 10.00  high 11.75  8 prices over ")) << s_->capture();
  // The price line sits above that text: as wide as the box's text, never falling, ▁ to █.
  const auto lines = screen_lines(*s_);
  std::vector<int> levels;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].find("low 10.00  high 11.75") != std::string::npos) levels = spark_levels(lines[i - 1]);
  }
  ASSERT_EQ(levels.size(), 56u) << s_->capture();
  EXPECT_EQ(levels.front(), 0);
  EXPECT_EQ(levels.back(), 7);
  for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LE(levels[i - 1], levels[i]) << i << "\n" << s_->capture();
}

TEST_F(DetailE2E, WatchAndUnwatchChangeTheTabBarAndTheWatchViewAndZeroWaitsForAWatch) {
  // 0 with nothing watched does nothing.
  const std::string before = lower_panel(*s_);
  s_->send_keys({"0"});
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(lower_panel(*s_), before);
  EXPECT_EQ(s_->capture().find("[0:Watch]"), std::string::npos);

  // Watch Q03 and Q01, in that order, from their details.
  for (const int i : {3, 1}) {
    click(*s_, 20, kFirstTableRow + i);
    ASSERT_TRUE(detail_of(sym(i))) << s_->capture();
    s_->send_keys({"w"});
    ASSERT_TRUE(shows(" watched ┐")) << s_->capture();
    s_->send_keys({"Escape"});
    ASSERT_TRUE(goes("┌ " + sym(i) + " ")) << s_->capture();
  }
  ASSERT_NE(line_at(*s_, kBarRow).find("[9:AH] [0:Watch]"), std::string::npos) << line_at(*s_, kBarRow);
  EXPECT_NE(line_at(*s_, kFirstTableRow + 3).find("│•Q03 "), std::string::npos) << s_->capture();
  EXPECT_NE(line_at(*s_, kFirstTableRow + 2).find("│ Q02 "), std::string::npos) << s_->capture();

  s_->send_keys({"0"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return tab_selected(*s_, "[0:Watch]"); }, 3s)) << line_at(*s_, kBarRow, true);
  ASSERT_TRUE(shows("  1/2")) << s_->capture();
  EXPECT_NE(line_at(*s_, kFirstTableRow).find("│ Q03 "), std::string::npos) << s_->capture();
  EXPECT_NE(line_at(*s_, kFirstTableRow + 1).find("│ Q01 "), std::string::npos) << s_->capture();

  // Unwatch the first from its detail: the view shrinks; the last: the tab goes, view 1 returns.
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q03")) << s_->capture();
  s_->send_keys({"w", "Escape"});
  // The legend's 1/1 shows while the detail is still open; an Enter sent before the Escape is
  // read would follow it as one Alt+Enter sequence.
  ASSERT_TRUE(goes("┌ Q03 ")) << s_->capture();
  ASSERT_TRUE(shows("  1/1")) << s_->capture();
  EXPECT_NE(line_at(*s_, kFirstTableRow).find("│ Q01 "), std::string::npos) << s_->capture();
  s_->send_keys({"Enter"});
  ASSERT_TRUE(detail_of("Q01")) << s_->capture();
  s_->send_keys({"w", "Escape"});
  ASSERT_TRUE(goes("[0:Watch]")) << s_->capture();
  ASSERT_TRUE(goes("┌ Q01 ")) << s_->capture();
  ASSERT_TRUE(shows("  1/30")) << s_->capture();
  EXPECT_TRUE(tab_selected(*s_, "[1:Volume]")) << line_at(*s_, kBarRow, true);
  EXPECT_EQ(lower_panel(*s_), before);
}

}  // namespace
}  // namespace e2e
