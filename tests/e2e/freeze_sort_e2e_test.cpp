// Freezing and sorting in the real client against the simulator, on rows the tests send
// themselves: Space holds the rows' order through updates that would change it while their
// values change, a symbol that leaves stays dimmed, Space again brings back the view's order;
// s and S sort by every column both ways with absent values last and mark the header; each
// view keeps its own sort.

#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace freeze_sort_e2e_test {

using namespace std::chrono_literals;
using Names = std::vector<std::string>;

// Screen lines of a 120x30 pane: the tab bar, the table's header.
constexpr int kTabBarRow = 7;
constexpr int kHeaderRow = 9;

// The symbols of the table's rows, top to bottom.
Names shown_order(const TmuxSession& s) {
  Names out;
  const auto lines = screen_lines(s);
  for (std::size_t i = kHeaderRow + 1; i < lines.size(); ++i) {
    if (!lines[i].starts_with("│ ")) break;
    const std::string rest = lines[i].substr(std::string("│ ").size());
    const std::string sym = rest.substr(0, rest.find(' '));
    if (sym.empty()) break;
    out.push_back(sym);
  }
  return out;
}

// What the SGR sequences of a styled line set: the palette foregrounds (tmux writes 0-7 as
// 30-37 and 8-15 as 90-97 or 38;5;n) and whether bold is switched on.
struct LineStyles {
  std::set<int> foregrounds;
  bool bold = false;
};

LineStyles styles_of(const std::string& styled) {
  LineStyles out;
  for (std::size_t at = styled.find("\x1b["); at != std::string::npos; at = styled.find("\x1b[", at + 2)) {
    const std::size_t end = styled.find_first_of("ABCDEFGHJKSTfmhlsu", at + 2);
    if (end == std::string::npos || styled[end] != 'm') continue;
    std::vector<int> params;
    std::istringstream in(styled.substr(at + 2, end - at - 2));
    for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int p = params[i];
      if ((p == 38 || p == 48) && i + 1 < params.size()) {
        if (p == 38 && params[i + 1] == 5 && i + 2 < params.size()) out.foregrounds.insert(params[i + 2]);
        i += params[i + 1] == 2 ? 4 : 2;
      } else if (p == 1) {
        out.bold = true;
      } else if (p >= 30 && p <= 37) {
        out.foregrounds.insert(p - 30);
      } else if (p >= 90 && p <= 97) {
        out.foregrounds.insert(p - 90 + 8);
      }
    }
  }
  return out;
}

// The styled screen line of sym's table row, or "".
std::string styled_row_of(const TmuxSession& s, const std::string& sym) {
  const auto plain = screen_lines(s);
  const auto styled = screen_lines(s, true);
  for (std::size_t i = kHeaderRow + 1; i < plain.size() && i < styled.size(); ++i) {
    if (plain[i].starts_with("│ " + sym + " ")) return styled[i];
  }
  return "";
}

// One feed row; an optional field given as "null" is left out.
struct Fields {
  std::string sym;
  double last;
  std::string chg;  // "null" for none
  long vol;
  std::string rvol;
  std::string gap;
  double hod;
  int hodc;
  double dvol;
  long vpm;
};

std::string row(const Fields& f) {
  char text[512];
  std::snprintf(text, sizeof text,
                R"({"sym":"%s","last":%.2f,"chg":%s,"vol":%ld,"rvol":%s,"gap":%s,"hod":%.2f,"hodc":%d,)"
                R"("dvol":%.1f,"tc":1,"vpm":%ld})",
                f.sym.c_str(), f.last, f.chg.c_str(), f.vol, f.rvol.c_str(), f.gap.c_str(), f.hod, f.hodc, f.dvol,
                f.vpm);
  return text;
}

std::string ah_row(const std::string& sym, double last, double prev, double chg, long vol, double dvol) {
  char text[256];
  std::snprintf(text, sizeof text, R"({"sym":"%s","last":%.2f,"prev":%.2f,"chg":%.1f,"vol":%ld,"dvol":%.1f})",
                sym.c_str(), last, prev, chg, vol, dvol);
  return text;
}

// Four symbols whose values differ in every column; BBB lacks chg, rvol and gap. "1:Volume"
// lists them CCC, AAA, DDD, BBB.
const std::vector<Fields> kFour = {
    {"AAA", 5.0, "-3.0", 300000, "0.5", "-8.0", 6.0, 2, 900000, 40},
    {"BBB", 50.0, "null", 100000, "null", "null", 51.0, 0, 100000, 10},
    {"CCC", 0.5, "7.0", 400000, "3.0", "2.0", 0.6, 9, 500000, 30},
    {"DDD", 20.0, "0.0", 200000, "1.0", "-1.0", 22.0, 5, 300000, 20},
};

class FreezeSortE2E : public ClientOnQuietSim {
 protected:
  void SetUp() override {
    std::vector<std::string> rows;
    for (const Fields& f : kFour) rows.push_back(row(f));
    ASSERT_NO_FATAL_FAILURE(start_with(rows));
    ASSERT_TRUE(order_becomes({"CCC", "AAA", "DDD", "BBB"})) << s_->capture();
  }

  bool order_becomes(const Names& expected) const {
    return TmuxSession::wait_for([&] { return shown_order(*s_) == expected; }, 3s);
  }
  bool header_shows(const std::string& text) const {
    return TmuxSession::wait_for([&] { return line_at(*s_, kHeaderRow).find(text) != std::string::npos; }, 3s);
  }
  // s sorts by the next column, header, largest first; S turns it smallest first.
  void sorts_both_ways(const char* header, const Names& largest_first, const Names& smallest_first) {
    s_->send_keys({"s"});
    ASSERT_TRUE(header_shows(std::string(" ") + header + "▼")) << line_at(*s_, kHeaderRow);
    EXPECT_TRUE(order_becomes(largest_first)) << s_->capture();
    s_->send_keys({"S"});
    ASSERT_TRUE(header_shows(std::string(" ") + header + "▲")) << line_at(*s_, kHeaderRow);
    EXPECT_TRUE(order_becomes(smallest_first)) << s_->capture();
  }
};

TEST_F(FreezeSortE2E, FreezeHoldsTheOrderThroughUpdatesValuesChangeAndSpaceAgainRestoresIt) {
  s_->send_keys({"Space"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kTabBarRow).find("[9:AH]  Frozen") != std::string::npos; },
                                    3s))
      << line_at(*s_, kTabBarRow);
  // BBB would lead, NEW would enter second: the frozen rows stay as they were, AAA's price moves.
  Fields bbb = kFour[1];
  bbb.vol = 9000000;
  Fields aaa = kFour[0];
  aaa.last = 12.34;
  Fields fresh = kFour[3];
  fresh.sym = "NEW";
  fresh.vol = 5000000;
  send(feed_message("update", {row(bbb), row(aaa), row(fresh)}));
  ASSERT_TRUE(s_->wait_for_text("5 symbols", 3s)) << s_->capture();
  ASSERT_TRUE(s_->wait_for_text("12.34", 3s)) << s_->capture();
  EXPECT_EQ(shown_order(*s_), (Names{"CCC", "AAA", "DDD", "BBB"})) << s_->capture();
  EXPECT_NE(line_at(*s_, kHeaderRow + 4).find("9.0M"), std::string::npos) << s_->capture();

  // A snapshot without DDD: its row stays with its last values, dimmed; the others do not dim.
  std::vector<std::string> rows;
  for (const Fields& f : {kFour[0], bbb, kFour[2], fresh}) rows.push_back(row(f));
  send(feed_message("snapshot", rows));
  ASSERT_TRUE(s_->wait_for_text("4 symbols", 3s)) << s_->capture();
  ASSERT_TRUE(TmuxSession::wait_for([&] { return styles_of(styled_row_of(*s_, "DDD")).foregrounds.count(15) == 0; }, 3s))
      << styled_row_of(*s_, "DDD");
  EXPECT_EQ(shown_order(*s_), (Names{"CCC", "AAA", "DDD", "BBB"})) << s_->capture();
  const LineStyles gone = styles_of(styled_row_of(*s_, "DDD"));
  EXPECT_EQ(gone.foregrounds, std::set<int>{8}) << styled_row_of(*s_, "DDD");
  EXPECT_NE(line_at(*s_, kHeaderRow + 3).find("20.00"), std::string::npos) << s_->capture();
  const LineStyles live = styles_of(styled_row_of(*s_, "CCC"));
  EXPECT_TRUE(live.bold && live.foregrounds.count(15)) << styled_row_of(*s_, "CCC");

  // Space again: the view's live order, without DDD, with NEW.
  s_->send_keys({"Space"});
  EXPECT_TRUE(order_becomes({"BBB", "NEW", "CCC", "AAA"})) << s_->capture();
  EXPECT_EQ(line_at(*s_, kTabBarRow).find("Frozen"), std::string::npos) << line_at(*s_, kTabBarRow);
}

TEST_F(FreezeSortE2E, EachColumnSortsBothWaysWithAbsentValuesLastUnderAMarkedHeader) {
  struct Case {
    const char* header;  // the column's name in the header
    Names largest_first;
    Names smallest_first;
  };
  const Case cases[] = {
      {"Last", {"BBB", "DDD", "AAA", "CCC"}, {"CCC", "AAA", "DDD", "BBB"}},
      {"Chg%", {"CCC", "DDD", "AAA", "BBB"}, {"AAA", "DDD", "CCC", "BBB"}},
      {"Vol", {"CCC", "AAA", "DDD", "BBB"}, {"BBB", "DDD", "AAA", "CCC"}},
      {"RVol", {"CCC", "DDD", "AAA", "BBB"}, {"AAA", "DDD", "CCC", "BBB"}},
      {"Gap%", {"CCC", "DDD", "AAA", "BBB"}, {"AAA", "DDD", "CCC", "BBB"}},
      {"HOD", {"BBB", "DDD", "AAA", "CCC"}, {"CCC", "AAA", "DDD", "BBB"}},
      {"HOD#", {"CCC", "DDD", "AAA", "BBB"}, {"BBB", "AAA", "DDD", "CCC"}},
      {"$Vol", {"AAA", "CCC", "DDD", "BBB"}, {"BBB", "DDD", "CCC", "AAA"}},
      {"VPM", {"AAA", "CCC", "DDD", "BBB"}, {"BBB", "DDD", "CCC", "AAA"}},
  };
  const std::string plain_header = line_at(*s_, kHeaderRow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ASSERT_NO_FATAL_FAILURE(sorts_both_ways(c.header, c.largest_first, c.smallest_first));
    // The mark takes a blank of the column: every other column stays where it was.
    std::string header = line_at(*s_, kHeaderRow);
    header.replace(header.find("▲"), std::string("▲").size(), " ");
    EXPECT_EQ(header, plain_header);
  }
  // After the last column: the view's own order and a header without a mark.
  s_->send_keys({"s"});
  EXPECT_TRUE(order_becomes({"CCC", "AAA", "DDD", "BBB"})) << s_->capture();
  EXPECT_TRUE(TmuxSession::wait_for([&] { return line_at(*s_, kHeaderRow) == plain_header; }, 3s))
      << line_at(*s_, kHeaderRow);
}

TEST_F(FreezeSortE2E, TheAfterHoursViewSortsByItsOwnColumns) {
  send(feed_message("afterhours", {ah_row("AHA", 3.0, 2.0, 50.0, 10000, 30000),
                                   ah_row("AHB", 9.0, 10.0, -10.0, 30000, 270000),
                                   ah_row("AHC", 1.0, 0.5, 100.0, 20000, 20000)}));
  s_->send_keys({"9"});
  ASSERT_TRUE(order_becomes({"AHA", "AHB", "AHC"})) << s_->capture();
  struct Case {
    const char* header;
    Names largest_first;
  };
  const Case cases[] = {{"Last", {"AHB", "AHA", "AHC"}},
                        {"Chg%", {"AHC", "AHA", "AHB"}},
                        {"Prev", {"AHB", "AHA", "AHC"}},
                        {"Vol", {"AHB", "AHC", "AHA"}},
                        {"$Vol", {"AHB", "AHA", "AHC"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    ASSERT_NO_FATAL_FAILURE(
        sorts_both_ways(c.header, c.largest_first, Names(c.largest_first.rbegin(), c.largest_first.rend())));
  }
  s_->send_keys({"s"});
  EXPECT_TRUE(order_becomes({"AHA", "AHB", "AHC"})) << s_->capture();
}

TEST_F(FreezeSortE2E, SwitchingViewsKeepsEachViewsSort) {
  s_->send_keys({"s"});  // 1:Volume by Last
  ASSERT_TRUE(header_shows(" Last▼")) << line_at(*s_, kHeaderRow);
  s_->send_keys({"8"});  // 8:All, by symbol
  ASSERT_TRUE(order_becomes({"AAA", "BBB", "CCC", "DDD"})) << s_->capture();
  EXPECT_EQ(line_at(*s_, kHeaderRow).find("▼"), std::string::npos) << line_at(*s_, kHeaderRow);
  s_->send_keys({"s", "s"});  // by Chg%
  s_->send_keys({"S"});       // smallest first
  ASSERT_TRUE(header_shows(" Chg%▲")) << line_at(*s_, kHeaderRow);
  EXPECT_TRUE(order_becomes({"AAA", "DDD", "CCC", "BBB"})) << s_->capture();

  s_->send_keys({"1"});
  ASSERT_TRUE(header_shows(" Last▼")) << line_at(*s_, kHeaderRow);
  EXPECT_TRUE(order_becomes({"BBB", "DDD", "AAA", "CCC"})) << s_->capture();
  s_->send_keys({"3"});  // 3:Losers, never sorted: by change, AAA alone
  ASSERT_TRUE(order_becomes({"AAA"})) << s_->capture();
  EXPECT_EQ(line_at(*s_, kHeaderRow).find("▼"), std::string::npos) << line_at(*s_, kHeaderRow);
  s_->send_keys({"8"});
  ASSERT_TRUE(header_shows(" Chg%▲")) << line_at(*s_, kHeaderRow);
  EXPECT_TRUE(order_becomes({"AAA", "DDD", "CCC", "BBB"})) << s_->capture();

  // While a search is typed, s and S are characters of it and the sort stays.
  s_->send_keys({"/", "s", "S", "Escape"});
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(line_at(*s_, kHeaderRow).find(" Chg%▲"), std::string::npos) << line_at(*s_, kHeaderRow);
}

}  // namespace
}  // namespace e2e
