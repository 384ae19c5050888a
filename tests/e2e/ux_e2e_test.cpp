// The real client in tmux: the mouse wheel and tab clicks (raw SGR mouse reports), the help
// overlay, and the feed's freshness and retry texts against the simulator.

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace ux_e2e_test {

using namespace std::chrono_literals;
using tickerloom::test::kQuietMarket;
using tickerloom::test::SimProcess;

constexpr const char* kHelpTitle = "┌ Help ";
// The tab bar's line: summary panel 6 lines, then the lower box's top border. In the 120x30
// pane of start_client the page is 19 rows, and the 50-row views scroll up to 31.
constexpr int kBarRow = 7;

// The 0-based cell column where text starts on a screen line (every character one cell).
int column_of(const std::string& line, const std::string& text) {
  const std::size_t pos = line.find(text);
  if (pos == std::string::npos) return -1;
  int cells = 0;
  for (std::size_t i = 0; i < pos; ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++cells;
  }
  return cells;
}

// SGR mouse reports, 1-based cells as the terminal sends them.
std::string sgr(int code, int column, int row, char final_byte) {
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1) +
         final_byte;
}
std::string wheel_down() { return sgr(65, 20, 15, 'M'); }
std::string wheel_up() { return sgr(64, 20, 15, 'M'); }

// A full click (press and release) of button code at a 0-based cell.
void click(const TmuxSession& s, int code, int column, int row) {
  s.send_text(sgr(code, column, row, 'M') + sgr(code, column, row, 'm'));
}

// The tab whose label is drawn selected (black text on white or cyan): read from the
// styled capture, the style changes between the previous label and this one.
std::string selected_tab(const TmuxSession& s) {
  const std::vector<std::string> lines = screen_lines(s, true);
  if (static_cast<int>(lines.size()) <= kBarRow) return "";
  const std::string& bar = lines[kBarRow];
  for (const char* label : {"[1:Volume]", "[2:Gainers]", "[3:Losers]", "[4:Gaps]", "[5:Active]", "[6:HOD]",
                            "[7:Vol/Min]", "[8:All]", "[9:AH]"}) {
    const std::size_t at = bar.find(label);
    if (at == std::string::npos) continue;
    const std::size_t previous = at == 0 ? std::string::npos : bar.rfind(']', at - 1);
    const std::size_t from = previous == std::string::npos ? 0 : previous + 1;
    const std::string opening = bar.substr(from, at - from);
    if (opening.find("38;5;0m") != std::string::npos || opening.find("[30m") != std::string::npos) return label;
  }
  return "";
}

bool shows(const TmuxSession& s, const std::string& text, std::chrono::milliseconds timeout = 3s) {
  return s.wait_for_text(text, timeout);
}

bool stays_without(const TmuxSession& s, const std::string& text, std::chrono::milliseconds during) {
  return !TmuxSession::wait_for([&] { return s.capture().find(text) != std::string::npos; }, during);
}

TEST(UxE2E, WheelScrollsThreeLinesWithinTheLimits) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(shows(*s, "  1/50", 10s)) << s->capture();

  s->send_text(wheel_down());
  ASSERT_TRUE(shows(*s, "  4/50")) << s->capture();
  for (int i = 0; i < 12; ++i) s->send_text(wheel_down());
  ASSERT_TRUE(shows(*s, "  32/50")) << s->capture();  // the last full page: scroll 31
  s->send_text(wheel_down());
  EXPECT_TRUE(stays_without(*s, "  33/50", 300ms)) << s->capture();

  s->send_text(wheel_up());
  ASSERT_TRUE(shows(*s, "  29/50")) << s->capture();
  for (int i = 0; i < 12; ++i) s->send_text(wheel_up());
  ASSERT_TRUE(shows(*s, "  1/50")) << s->capture();
  quit(*s);
}

TEST(UxE2E, ClickOnATabLabelSelectsItsViewOtherClicksDoNot) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(shows(*s, kConnected, 10s)) << s->capture();
  ASSERT_TRUE(TmuxSession::wait_for([&] { return selected_tab(*s) == "[1:Volume]"; }, 3s)) << s->capture(true);
  const std::string bar = screen_lines(*s)[kBarRow];

  // Last cell of "[3:Losers]", first cell of "[9:AH]".
  click(*s, 0, column_of(bar, "[3:Losers]") + 9, kBarRow);
  ASSERT_TRUE(TmuxSession::wait_for([&] { return selected_tab(*s) == "[3:Losers]"; }, 3s)) << s->capture(true);
  click(*s, 0, column_of(bar, "[9:AH]"), kBarRow);
  ASSERT_TRUE(shows(*s, " Prev   ")) << s->capture();  // the after-hours columns
  ASSERT_TRUE(TmuxSession::wait_for([&] { return selected_tab(*s) == "[9:AH]"; }, 3s)) << s->capture(true);

  // A right click on a label, a click on the blank between two labels and one on the line
  // below the bar change nothing.
  click(*s, 2, column_of(bar, "[2:Gainers]") + 1, kBarRow);
  click(*s, 0, column_of(bar, "[2:Gainers]") - 1, kBarRow);
  click(*s, 0, column_of(bar, "[2:Gainers]") + 1, kBarRow + 1);
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(selected_tab(*s), "[9:AH]") << s->capture(true);
  quit(*s);
}

TEST(UxE2E, HelpOverlayOpensClosesWithEachKeyAndHoldsEverythingElse) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(shows(*s, "  1/50", 10s)) << s->capture();
  const std::string bar = screen_lines(*s)[kBarRow];

  for (const char* closer : {"?", "Escape", "q"}) {
    SCOPED_TRACE(closer);
    s->send_keys({"?"});
    ASSERT_TRUE(shows(*s, kHelpTitle)) << s->capture();
    EXPECT_TRUE(shows(*s, "retry in")) << s->capture();
    // Keys, the wheel and clicks do nothing while it is open; Ctrl-C does not quit.
    s->send_keys({"3", "j", "Down", "PageDown", "/", "a", "C-c"});
    s->send_text(wheel_down());
    click(*s, 0, column_of(bar, "[5:Active]") + 1, kBarRow);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(s->exit_status(), -1);
    EXPECT_NE(s->capture().find(kHelpTitle), std::string::npos) << s->capture();

    s->send_keys({closer});
    ASSERT_TRUE(TmuxSession::wait_for([&] { return s->capture().find(kHelpTitle) == std::string::npos; }, 3s))
        << s->capture();
    const std::string after = s->capture();
    EXPECT_NE(after.find("  1/50"), std::string::npos) << after;
    EXPECT_EQ(after.find("Search:"), std::string::npos) << after;
    EXPECT_EQ(selected_tab(*s), "[1:Volume]") << s->capture(true);
    EXPECT_EQ(s->exit_status(), -1);  // q closed the help and did not quit
  }

  // While typing a search, ? is a character like any other.
  s->send_keys({"/", "?"});
  ASSERT_TRUE(shows(*s, "Search: ?_")) << s->capture();
  EXPECT_EQ(s->capture().find(kHelpTitle), std::string::npos);
  s->send_keys({"Escape"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s->capture().find("Search:") == std::string::npos; }, 3s));
  quit(*s);
}

// The top border of the summary panel.
std::string top_border(const TmuxSession& s) {
  const auto lines = screen_lines(s);
  return lines.empty() ? "" : lines[0];
}

TEST(UxE2E, LastMessageAgeGrowsResetsOnDataAndCountdownRunsWhileDisconnected) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(shows(*s, kConnected, 10s)) << s->capture();
  ASSERT_TRUE(shows(*s, " last msg 0.")) << top_border(*s);
  EXPECT_EQ(top_border(*s).find("retry in"), std::string::npos) << top_border(*s);
  // No message for a while: the age passes one second.
  ASSERT_TRUE(shows(*s, " last msg 1.")) << top_border(*s);
  ASSERT_TRUE(sim->command("set ZZQX 1.5"));
  ASSERT_TRUE(shows(*s, " last msg 0.", 1s)) << top_border(*s);

  ASSERT_TRUE(sim->command("drop"));
  ASSERT_TRUE(shows(*s, kDisconnected, 1s)) << s->capture();
  ASSERT_TRUE(shows(*s, " retry in 5s ", 1s)) << top_border(*s);
  const std::string border = top_border(*s);
  EXPECT_NE(border.find(" last msg "), std::string::npos) << border;
  ASSERT_TRUE(shows(*s, " retry in 3s ", 3s)) << top_border(*s);
  quit(*s);
}

TEST(UxE2E, NoAgeBeforeTheFirstMessageCountdownGoneOnceConnected) {
  std::vector<std::string> args = kQuietMarket;
  args.insert(args.end(), {"--refuse", "503"});
  auto sim = SimProcess::start(args);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(sim->wait_for_lines("refused ", 1, 5s));
  ASSERT_TRUE(shows(*s, " retry in ", 2s)) << top_border(*s);
  EXPECT_EQ(top_border(*s).find("last msg"), std::string::npos) << top_border(*s);

  ASSERT_TRUE(sim->command("refuse off"));
  ASSERT_TRUE(shows(*s, kConnected, 7s)) << s->capture();
  ASSERT_TRUE(shows(*s, " last msg 0.", 2s)) << top_border(*s);
  EXPECT_EQ(top_border(*s).find("retry in"), std::string::npos) << top_border(*s);
  quit(*s);
}

}  // namespace
}  // namespace e2e
