// The tab bar with a scan: the prompt, the error in red, the note among the other notes, and
// the labels giving way (shrinking, then going) to an error that would not fit.
#include <gtest/gtest.h>

#include <string>

#include "state/app_alerts.hpp"
#include "state/scan.hpp"
#include "state/view_actions.hpp"
#include "support/buffer_assert.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"
#include "ui/tab_bar.hpp"

namespace tickerloom::ui {
namespace {

using term::Buffer;
using term::Rect;
using test::style_piece;

// The nine labels at full length fill 88 cells of one byte each, so offsets into the text serve as
// column numbers in the tests below.
const std::string kTabs =
    "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]";

Buffer bar(const App& app, std::uint16_t width) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, 1});
  render_tab_bar(app, app.pane(), buf.area(), buf);
  return buf;
}

// Joins the symbols of row 0 and drops the trailing blanks. On a blank row find_last_not_of gives
// npos, and npos + 1 wraps to 0, so the result is an empty string.
std::string text_of(const Buffer& buf) {
  std::string text;
  for (std::uint16_t x = 0; x < buf.area().width; ++x) text += buf.cell(x, 0).symbol;
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TabBarScan, TheNoteComesBeforeFrozenAndTheFilter) {
  App app(50);
  set_scan(app, *parse_scan("rvol>=2"));
  app.pane().search = "aa";
  toggle_freeze(app);
  Buffer expected = Buffer::with_lines({kTabs + "  Scan: rvol>=2  Frozen  Filter: aa"});
  style_piece(expected, 0, "[1:Volume]", styles::kSelectedTab);
  for (const char* tab : {"[2:Gainers]", "[3:Losers]", "[4:Gaps]", "[5:Active]", "[6:HOD]", "[7:Vol/Min]", "[8:All]", "[9:AH]"}) {
    style_piece(expected, 0, tab, styles::kMuted);
  }
  style_piece(expected, 0, "Scan: rvol>=2", styles::kCyan);
  style_piece(expected, 0, "Frozen", styles::kFrozenNote);
  style_piece(expected, 0, "Filter: aa", styles::kCyan);
  // After the labels come 15 cells of scan note, 8 of Frozen and 12 of filter, each counted with
  // its two leading blanks. That makes 35, so the line fits exactly.
  EXPECT_BUFFER_EQ(expected, bar(app, static_cast<std::uint16_t>(kTabs.size() + 35)));
}

TEST(TabBarScan, PromptAndNotesInEachMode) {
  struct Case {
    const char* name;
    bool scan_in_force;
    bool scan_mode;
    bool search_mode;
    const char* error;
    std::string tail;  // what follows the labels
  };
  // With a scan in force and scan_mode on, the prompt takes the note's place, while a search
  // prompt leaves the note standing after it.
  const Case cases[] = {
      {"no scan: as before", false, false, false, nullptr, ""},
      {"the note", true, false, false, nullptr, "  Scan: last 2-20"},
      {"the prompt", true, true, false, nullptr, "  Scan: chg>_"},
      {"the prompt and its error", false, true, false, "nothing after \"chg>\"", "  Scan: chg>_  nothing after \"chg>\""},
      {"a search typed keeps the scan's note after its prompt", true, false, true, nullptr, "  Search: ab_  Scan: last 2-20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    if (c.scan_in_force) set_scan(app, *parse_scan("last 2-20"));
    app.pane().scan_mode = c.scan_mode;
    // Set in each case, so the rows with scan_mode off also show that leftover prompt text is not
    // drawn.
    app.pane().scan_text = "chg>";
    if (c.error) app.pane().scan_error = c.error;
    app.pane().search_mode = c.search_mode;
    if (c.search_mode) app.pane().search = "ab";
    EXPECT_EQ(text_of(bar(app, 200)), kTabs + c.tail);
  }
}

TEST(TabBarScan, TheErrorIsRedAndThePromptYellow) {
  App app(50);
  app.pane().scan_mode = true;
  app.pane().scan_text = "flot<2";
  app.pane().scan_error = "unknown field \"flot\"";
  const Buffer buf = bar(app, 160);
  const std::string text = text_of(buf);
  // The line is plain ASCII, one byte to a cell, so an offset found in the text is also the column
  // to look at.
  const std::size_t error_at = text.find("unknown");
  const std::size_t prompt_at = text.find("Scan:");
  ASSERT_NE(error_at, std::string::npos);
  EXPECT_EQ(buf.cell(static_cast<std::uint16_t>(error_at), 0).fg, term::colors::red);
  EXPECT_EQ(buf.cell(static_cast<std::uint16_t>(prompt_at), 0).fg, term::colors::yellow);
}

TEST(TabBarScan, LabelsGiveWaySoTheErrorIsSeenWhole) {
  App app(50);
  app.pane().scan_mode = true;
  app.pane().scan_text = "last 2-20 rvol>=2 flot<20M";
  app.pane().scan_error = "unknown field \"flot\"";
  const std::string prompt = "Scan: last 2-20 rvol>=2 flot<20M_  unknown field \"flot\"";
  struct Case {
    const char* name;
    std::uint16_t width;
    std::string expected;
  };
  // The prompt with its error takes 55 cells, 57 with the gap before it. At 120 that leaves 63,
  // and four full labels with five shrunk ones need 62. At 100 it leaves 43 for 42, at 80 it
  // leaves 23 for 22, and at 60 the 3 left are too few for [1:Volume], which keeps its name as the
  // selected label.
  const Case cases[] = {
      {"room for all", 200, kTabs + "  " + prompt},
      {"the last labels shrink", 120, "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5] [6] [7] [8] [9]  " + prompt},
      {"all but the selected one shrink", 100, "[1:Volume] [2] [3] [4] [5] [6] [7] [8] [9]  " + prompt},
      {"then the last go", 80, "[1:Volume] [2] [3] [4]  " + prompt},
      {"every label goes", 60, prompt},
      {"narrower than the prompt: cut at the edge", 20, prompt.substr(0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(bar(app, c.width)), c.expected);
    // Clicks find the labels where they are drawn.
    for (const TabLabel& label : tab_labels(app, app.pane(), c.width)) {
      // Two characters do for both forms, as "[5:Active]" and "[5]" both start with "[5".
      EXPECT_EQ(c.expected.substr(label.begin, 2), "[" + std::to_string((label.tab + 1) % 10));
    }
  }
  // A note is cut at the edge instead: labels stay.
  App noted(50);
  set_scan(noted, *parse_scan("last 2-20 rvol>=2"));
  // The 88 cells of labels leave 7 of the 95, which hold the two blanks and "Scan:".
  EXPECT_EQ(text_of(bar(noted, 95)), (kTabs + "  Scan: last 2-20 rvol>=2").substr(0, 95));
}

}  // namespace
}  // namespace tickerloom
