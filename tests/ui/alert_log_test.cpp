// The alert log's window: a log taller than the screen shows the header and the alerts from its
// scroll on, in a box that keeps its size, with which alerts it shows on the bottom border.

#include "ui/alert_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/raised_alerts.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace alert_log_test {

using term::Buffer;
using term::Rect;
using test::row_text;
using ::tickerloom::test::alert_sym;
using ::tickerloom::test::raise_new_highs;
using ::tickerloom::test::two_digits;

// The log's line for alert i of raise_new_highs, inside the box's border.
std::string alert_row(int i) {
  return "│ 10:00:" + two_digits(i) + "  " + alert_sym(i) + "     new high    " + std::to_string(10 + i) +
         ".00   +1.0%   2.5x │";
}

// The box's bottom border, 54 cells, with note on its left when there is one.
std::string bottom(const std::string& note) {
  const std::string keys = " !, Esc or q: close ┘";
  std::string line = "└" + note;
  for (std::size_t i = term::display_width(line) + term::display_width(keys); i < 54; ++i) line += "─";
  return line + keys;
}

// The rows of the log box on a 60-cell screen of the given height (the box's 54 cells start at
// column 3).
std::vector<std::string> box_rows(const App& app, std::uint16_t height) {
  Buffer buf = Buffer::empty(Rect{0, 0, 60, height});
  render_alert_log(app, buf.area(), buf);
  std::vector<std::string> rows;
  for (std::uint16_t y = 0; y < height; ++y) {
    const std::string line = row_text(buf, y);
    // Three blank cells on each side of the box.
    rows.push_back(line.substr(3, line.size() - 6));
  }
  return rows;
}

TEST(AlertLogWindow, PageAndLimitFollowTheAlertsAndTheScreen) {
  struct Case {
    const char* name;
    int alerts;
    std::size_t screen_rows;
    std::size_t page;
    std::size_t limit;
  };
  const Case cases[] = {
      {"no alerts", 0, 24, 0, 0},
      {"all fit", 30, 40, 30, 0},
      {"all fit exactly", 21, 24, 21, 0},
      {"one too many", 22, 24, 21, 1},
      {"a full log at 80x24", 100, 24, 21, 79},
      {"only the border and the header", 5, 3, 0, 5},
      {"a screen of one line", 5, 1, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    raise_new_highs(app, c.alerts);
    const AlertLogWindow window = alert_log_window(app, c.screen_rows);
    EXPECT_EQ(window.page, c.page);
    EXPECT_EQ(window.limit, c.limit);
  }
}

TEST(AlertLogWindow, ATallLogShowsTheAlertsFromItsScrollAndSaysWhichOnTheBorder) {
  App app(50);
  raise_new_highs(app, 30);
  app.alert_log_open = true;
  // 12 lines: the border, the header and 9 alerts; the largest first alert is the 22nd.
  struct Case {
    const char* name;
    std::size_t scroll;
    int newest_shown;  // the alert on the first line below the header
    std::string note;
  };
  const Case cases[] = {
      {"at the top: the newest", 0, 30, " 1–9 of 30 "},
      {"scrolled", 5, 25, " 6–14 of 30 "},
      {"at the end: the oldest on the last line", 21, 9, " 22–30 of 30 "},
      {"past the end, kept from a lower screen", 50, 9, " 22–30 of 30 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.alert_log_scroll = c.scroll;
    std::vector<std::string> expected{
        "┌ Alerts " + test::border("", "", 40) + " on ┐",
        "│ Time      Sym     Event        Last    Chg%   RVol │",
    };
    for (int i = c.newest_shown; i > c.newest_shown - 9; --i) expected.push_back(alert_row(i));
    expected.push_back(bottom(c.note));
    EXPECT_EQ(box_rows(app, 12), expected);
  }
}

TEST(AlertLogWindow, NoNoteWhileAllAlertsFitOrNoneCan) {
  App app(50);
  raise_new_highs(app, 9);
  app.alert_log_open = true;
  std::vector<std::string> rows = box_rows(app, 12);
  EXPECT_EQ(rows[1], "│ Time      Sym     Event        Last    Chg%   RVol │");
  EXPECT_EQ(rows[2], alert_row(9));
  EXPECT_EQ(rows[10], alert_row(1));
  EXPECT_EQ(rows[11], bottom(""));

  // Three lines: the header alone between the borders; no "1–0 of 30".
  App many(50);
  raise_new_highs(many, 30);
  many.alert_log_open = true;
  rows = box_rows(many, 3);
  EXPECT_EQ(rows[1], "│ Time      Sym     Event        Last    Chg%   RVol │");
  EXPECT_EQ(rows[2], bottom(""));
}

}  // namespace
}  // namespace tickerloom::ui
