// Panes in the real client against the simulator, on a 200x60 screen and rows the tests send
// themselves: p splits the table panel, Tab and a click move the focus (its border white, the
// other's dark gray), digits and the search act on the focused pane only, Enter opens the detail
// over the focused pane, and a resize too narrow for two panes goes back to one for good.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace panes_e2e_test {

using namespace std::chrono_literals;

constexpr int kColumns = 200;
constexpr int kRows = 60;
// Screen lines: the panes' top border, their bars, their first table rows, their legends.
constexpr int kTopBorder = 6;
constexpr int kFirstRow = 10;
constexpr int kLegendRow = 58;
// The right pane's box starts at this column when there are two side by side.
constexpr int kRightPane = 100;

// Symbol i of the market, Q00 … Q29: "1:Volume" starts with Q17, "2:Gainers" with Q29, "8:All"
// with Q00.
std::string sym(int i) {
  char s[8];
  std::snprintf(s, sizeof s, "Q%02d", i);
  return s;
}

std::string row(int i) {
  const int chg = i % 2 == 1 ? i : -1;
  return R"({"sym":")" + sym(i) + R"(","last":10,"chg":)" + std::to_string(chg) + R"(,"vol":)" +
         std::to_string(1000 * ((i * 7) % 30 + 1)) + R"(,"rvol":1.5,"hod":11,"hodc":1,"dvol":1000,"tc":7,"vpm":2})";
}

// The cells of a screen line (the lines hold box characters, several bytes each).
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t n = 1;
    while (at + n < line.size() && (static_cast<unsigned char>(line[at + n]) & 0xC0) == 0x80) ++n;
    cells.push_back(line.substr(at, n));
    at += n;
  }
  return cells;
}

// The symbol of the first table row of the pane whose box starts at column left (0 or
// kRightPane), or "".
std::string first_symbol(const TmuxSession& s, int left) {
  const std::vector<std::string> cells = cells_of(line_at(s, kFirstRow));
  std::string out;
  for (std::size_t x = static_cast<std::size_t>(left) + 2; x < cells.size() && cells[x] != " "; ++x) out += cells[x];
  return out;
}

// Whether the panel shows two panes side by side: their boxes meet on the top border.
bool split(const TmuxSession& s) { return line_at(s, kTopBorder).find("┐┌") != std::string::npos; }

// The palette foreground (tmux writes 0-7 as 30-37, 8-15 as 90-97 or 38;5;n; -1 the default) in
// force at cell column of a line captured with its escape sequences.
int fg_at(const std::string& styled, int column) {
  int fg = -1;
  int x = 0;
  for (std::size_t at = 0; at < styled.size();) {
    if (styled[at] == '\x1b' && at + 1 < styled.size() && styled[at + 1] == '[') {
      const std::size_t end = styled.find_first_of("ABCDEFGHJKSTfmhlsu", at + 2);
      if (end == std::string::npos) break;
      if (styled[end] == 'm') {
        std::vector<int> params;
        std::string p;
        for (std::size_t i = at + 2; i <= end; ++i) {
          if (styled[i] == ';' || i == end) {
            params.push_back(p.empty() ? 0 : std::stoi(p));
            p.clear();
          } else {
            p += styled[i];
          }
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
          const int q = params[i];
          if (q == 0 || q == 39) fg = -1;
          if (q >= 30 && q <= 37) fg = q - 30;
          if (q >= 90 && q <= 97) fg = q - 90 + 8;
          if ((q == 38 || q == 48) && i + 1 < params.size()) {
            if (q == 38 && params[i + 1] == 5 && i + 2 < params.size()) fg = params[i + 2];
            i += params[i + 1] == 2 ? 4 : 2;
          }
        }
      }
      at = end + 1;
      continue;
    }
    std::size_t n = 1;
    while (at + n < styled.size() && (static_cast<unsigned char>(styled[at + n]) & 0xC0) == 0x80) ++n;
    if (x == column) return fg;
    ++x;
    at += n;
  }
  return fg;
}

// The colours of the two panes' top-left corners: left pane's, right pane's.
std::pair<int, int> corner_colours(const TmuxSession& s) {
  const std::string styled = line_at(s, kTopBorder, true);
  return {fg_at(styled, 0), fg_at(styled, kRightPane)};
}

// A full left click (press and release) at a 0-based cell, as SGR mouse reports.
void click(const TmuxSession& s, int column, int row) {
  const std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
  s.send_text("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
}

constexpr int kWhite = 15;
constexpr int kDarkGray = 8;

class PanesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = tickerloom::test::SimProcess::start(tickerloom::test::kQuietMarket);
    ASSERT_TRUE(sim_);
    s_ = start_client(*sim_, "", kColumns, kRows);
    ASSERT_TRUE(s_->wait_for_text(kConnected)) << s_->capture();
    std::vector<std::string> rows;
    for (int i = 0; i < 30; ++i) rows.push_back(row(i));
    ASSERT_TRUE(sim_->command("text " + feed_message("snapshot", rows)));
    ASSERT_TRUE(s_->wait_for_text("30 symbols")) << s_->capture();
    ASSERT_TRUE(shows_first(0, "Q17"));
  }
  void TearDown() override {
    if (!s_) return;
    s_->send_keys({"Escape"});
    std::this_thread::sleep_for(200ms);  // so that the q is not read as Alt+q with it
    quit(*s_);
  }
  // Waits until the pane at column left shows sym on its first row.
  bool shows_first(int left, const std::string& sym) const {
    return TmuxSession::wait_for([&] { return first_symbol(*s_, left) == sym; }, 3s);
  }
  // Waits until the corners have these colours.
  bool corners(int left, int right) const {
    return TmuxSession::wait_for([&] { return corner_colours(*s_) == std::pair<int, int>{left, right}; }, 3s);
  }
  void split_in_two() {
    ASSERT_FALSE(split(*s_)) << "one pane until p";
    s_->send_keys({"p"});
    ASSERT_TRUE(TmuxSession::wait_for([&] { return split(*s_); }, 3s)) << s_->capture();
    ASSERT_TRUE(shows_first(kRightPane, "Q29")) << "the new pane shows the next view\n" << s_->capture();
  }

  std::unique_ptr<tickerloom::test::SimProcess> sim_;
  std::unique_ptr<TmuxSession> s_;
};

TEST_F(PanesE2E, PSplitsAndTabAndAClickMoveTheFocus) {
  EXPECT_EQ(corner_colours(*s_).first, -1) << "one pane keeps the terminal's colours";
  split_in_two();
  EXPECT_TRUE(shows_first(0, "Q17"));
  EXPECT_TRUE(corners(kWhite, kDarkGray)) << "the pane split stays focused";
  s_->send_keys({"Tab"});
  EXPECT_TRUE(corners(kDarkGray, kWhite));
  s_->send_keys({"Tab"});
  EXPECT_TRUE(corners(kWhite, kDarkGray));
  click(*s_, kRightPane + 30, kLegendRow);
  EXPECT_TRUE(corners(kDarkGray, kWhite));
  click(*s_, 40, 30);
  EXPECT_TRUE(corners(kWhite, kDarkGray));
}

TEST_F(PanesE2E, DigitsAndTheSearchActOnTheFocusedPaneOnly) {
  split_in_two();
  s_->send_keys({"Tab", "8"});
  ASSERT_TRUE(shows_first(kRightPane, "Q00")) << s_->capture();
  EXPECT_EQ(first_symbol(*s_, 0), "Q17");
  s_->send_keys({"/"});
  s_->send_text("Q2");
  s_->send_keys({"Enter"});
  ASSERT_TRUE(shows_first(kRightPane, "Q20")) << s_->capture();
  EXPECT_EQ(first_symbol(*s_, 0), "Q17");
  // The left pane's second row is Q04 (the volume order), which the search would have hidden.
  EXPECT_TRUE(line_at(*s_, kFirstRow + 1).starts_with("│ Q04 ")) << s_->capture();
  s_->send_keys({"Tab", "2"});
  ASSERT_TRUE(shows_first(0, "Q29")) << s_->capture();
  EXPECT_EQ(first_symbol(*s_, kRightPane), "Q20");
}

TEST_F(PanesE2E, EnterOpensTheDetailOverTheFocusedPane) {
  split_in_two();
  s_->send_keys({"Tab", "Enter"});
  // The detail's box is titled with its symbol, inside the right pane.
  ASSERT_TRUE(TmuxSession::wait_for(
      [&] {
        for (const std::string& line : screen_lines(*s_)) {
          const std::size_t title = line.find(" Q29 ");
          if (title != std::string::npos && line.find("┌") < title && line.find("┐┌") == std::string::npos &&
              line.find("││") < title) {
            return true;
          }
        }
        return false;
      },
      3s))
      << s_->capture();
  EXPECT_EQ(first_symbol(*s_, 0), "Q17") << "the left pane stays in view";
}

TEST_F(PanesE2E, AResizeTooNarrowGoesBackToOnePaneForGood) {
  split_in_two();
  s_->send_keys({"Tab", "8"});
  ASSERT_TRUE(shows_first(kRightPane, "Q00"));
  s_->resize(120, kRows);
  ASSERT_TRUE(TmuxSession::wait_for([&] { return !split(*s_) && first_symbol(*s_, 0) == "Q00"; }, 3s))
      << "the focused pane's state, alone\n" << s_->capture();
  s_->resize(kColumns, kRows);
  // Drawn again at the whole width: the one box's corner in the last column.
  ASSERT_TRUE(TmuxSession::wait_for(
      [&] {
        const std::vector<std::string> top = cells_of(line_at(*s_, kTopBorder));
        return top.size() == static_cast<std::size_t>(kColumns) && top.back() == "┐";
      },
      3s))
      << s_->capture();
  std::this_thread::sleep_for(300ms);  // a few frames: none splits by itself
  EXPECT_FALSE(split(*s_)) << s_->capture();
  EXPECT_EQ(first_symbol(*s_, 0), "Q00");
  s_->send_keys({"p"});
  EXPECT_TRUE(TmuxSession::wait_for([&] { return split(*s_); }, 3s)) << "p splits again";
}

}  // namespace panes_e2e_test
}  // namespace e2e
