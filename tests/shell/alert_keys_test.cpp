// The alert keys: a turns alerts on and off and ! opens the alert log at its newest alerts, both
// in normal mode only; while the log is open only !, Esc and q act, they close it, and none of
// them quits, and the arrows, k, j and the page keys scroll it, stopping where the drawn box
// shows the oldest alert on its last line.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "state/app_alerts.hpp"
#include "term/event.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"
#include "support/overlay_keys.hpp"
#include "support/raised_alerts.hpp"
#include "ui/alert_log.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom {
namespace alert_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;
using term::KeyEvent;

using test::make_busy;

// handle_key returns true to quit, so the false results also show that a leaves the program
// running. Each of the first two presses flips alerts_on: on, then off.
TEST(AlertKeys, ATogglesAlertsInNormalModeAndIsTypedWhileSearching) {
  App app(50);
  EXPECT_FALSE(handle_key(char_key(U'a'), app, test::screen_with_page(20)));
  EXPECT_TRUE(app.alerts_on);
  EXPECT_FALSE(handle_key(char_key(U'a'), app, test::screen_with_page(20)));
  EXPECT_FALSE(app.alerts_on);

  // Turning off ends what alerts show (set_alerts), not only the flag.
  SymbolRow old_row;
  // The two rows differ only in hodc. The price hod stays at 1.0, so it is the raised count alone
  // that makes check_new_high report a new high.
  old_row.sym = "A";
  old_row.hod = 1.0;
  SymbolRow new_row = old_row;
  new_row.hodc = 1;
  // Alerts were left off by the second press above, so this one turns them on again before the new
  // high is raised.
  handle_key(char_key(U'a'), app, test::screen_with_page(20));
  ASSERT_TRUE(app.alerts.check_new_high(0, old_row, new_row, AlertTime{SteadyTime{}, "10:00:00"}));
  // Asked at the same instant as the alert, so the highlight cannot have run out by itself. When
  // the same question gives false after the next press, the key must have ended it.
  ASSERT_TRUE(app.alerts.highlighted(0, SteadyTime{}));
  handle_key(char_key(U'a'), app, test::screen_with_page(20));
  EXPECT_FALSE(app.alerts.highlighted(0, SteadyTime{}));

  // In search mode both keys go into the search text, so neither the flag nor the log may change.
  App searching(50);
  searching.pane().search_mode = true;
  for (char32_t c : {U'a', U'!'}) handle_key(char_key(c), searching, test::screen_with_page(20));
  EXPECT_FALSE(searching.alerts_on);
  EXPECT_FALSE(searching.alert_log_open);
  EXPECT_EQ(searching.pane().search, "a!");

  // Upper-case A is another character.
  App upper(50);
  handle_key(char_key(U'A'), upper, test::screen_with_page(20));
  EXPECT_FALSE(upper.alerts_on);
}

TEST(AlertKeys, TheLogOpensWithBangAndEachClosingKeyClosesItWithoutQuitting) {
  // The shared helper gets the key that opens this overlay and a pointer to its open flag, so the
  // same checks serve each overlay that closes in this way.
  test::expect_each_closing_key_closes({"!", char_key(U'!')}, &ViewState::alert_log_open);
}

TEST(AlertKeys, EveryOtherKeyAndTheMouseAreInertWhileTheLogIsOpen) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  // None of these scrolls or closes the log. Ctrl-C and upper-case Q are here to show that they
  // neither close it nor quit.
  const Case cases[] = {
      {"a", char_key(U'a')},          {"?", char_key(U'?')},
      {"3", char_key(U'3')},          {"/", char_key(U'/')},
      {"w", char_key(U'w')},          {"Left", code_key(KeyCode::Left)},
      {"Home", code_key(KeyCode::Home)}, {"Enter", code_key(KeyCode::Enter)},
      {"ctrl-c", char_key(U'c', term::kControl)}, {"Q", char_key(U'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    make_busy(app);
    app.alert_log_open = true;
    // Copies only the ViewState part of the App. Taken after the log is opened, so the comparison
    // below also requires the log to stay open.
    const ViewState before = app;
    EXPECT_FALSE(handle_key(c.key, app, test::screen_with_page(3)));
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);
  }

  App app(50);
  make_busy(app);
  app.alert_log_open = true;
  // make_busy leaves the table scrolled to 2. A wheel step that got through to the table would
  // move it from there.
  handle_mouse(term::MouseEvent{term::MouseKind::ScrollDown, term::MouseButton::None, 10, 20, term::kNoModifier},
               app, term::Rect{0, 0, 120, 35});
  EXPECT_EQ(app.pane().scroll, 2u);
}

TEST(AlertLogKeys, BangOpensTheLogAtItsNewestAlerts) {
  App app(50);
  test::raise_new_highs(app, 30);
  // A scroll other than 0 is needed here, or the test could not tell a reset from a value that was
  // never touched.
  app.alert_log_scroll = 7;  // where the log was left last time
  EXPECT_FALSE(handle_key(char_key(U'!'), app, test::screen_with_page(20)));
  EXPECT_TRUE(app.alert_log_open);
  EXPECT_EQ(app.alert_log_scroll, 0u);
}

TEST(AlertLogKeys, ScrollKeysMoveOnlyTheLog) {
  for (const KeyEvent key : {code_key(KeyCode::Down), code_key(KeyCode::Up), char_key(U'j'), char_key(U'k'),
                             code_key(KeyCode::PageDown), code_key(KeyCode::PageUp)}) {
    App app(50);
    make_busy(app);
    test::raise_new_highs(app, 30);
    app.alert_log_open = true;
    // Starting at 5 of 30 alerts leaves room both ways. From either end, some of the keys would
    // stop at once and the check for a changed scroll would fail.
    app.alert_log_scroll = 5;
    ViewState before = app;
    EXPECT_FALSE(handle_key(key, app, test::screen_with_page(3)));
    EXPECT_NE(app.alert_log_scroll, before.alert_log_scroll);
    // Takes over the one field that may differ, so that the comparison after it covers all the
    // rest of the view state.
    before.alert_log_scroll = app.alert_log_scroll;
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);  // the table's scroll stays
    EXPECT_TRUE(app.alert_log_open);
  }
}

TEST(AlertLogKeys, AnEightyByTwentyFourScreenScrollsThroughAFullLog) {
  // 100 alerts, 21 inside the box at 80x24: the largest first alert is the 80th.
  const term::Rect screen{0, 0, 80, 24};
  struct Step {
    const char* name;
    KeyEvent key;
    std::size_t expected;
  };
  // The steps build on each other, each starting at the scroll the last one left. A page is the 21
  // visible alerts and the end is 100 - 21 = 79, so PageDown from 63 stops at 79 and not 84. Going
  // back gives 58, 37 and 16, and the last PageUp stops at 0 although 16 is less than a page.
  const Step steps[] = {
      {"Down", code_key(KeyCode::Down), 1},           {"j", char_key(U'j'), 2},
      {"k", char_key(U'k'), 1},                       {"Up", code_key(KeyCode::Up), 0},
      {"Up stops", code_key(KeyCode::Up), 0},         {"k stops", char_key(U'k'), 0},
      {"PageDown", code_key(KeyCode::PageDown), 21},  {"PageDown", code_key(KeyCode::PageDown), 42},
      {"PageDown", code_key(KeyCode::PageDown), 63},  {"PageDown to the end", code_key(KeyCode::PageDown), 79},
      {"PageDown stops", code_key(KeyCode::PageDown), 79}, {"Down stops", code_key(KeyCode::Down), 79},
      {"PageUp", code_key(KeyCode::PageUp), 58},      {"PageUp", code_key(KeyCode::PageUp), 37},
      {"PageUp", code_key(KeyCode::PageUp), 16},      {"PageUp to the top", code_key(KeyCode::PageUp), 0},
  };
  App app(50);
  test::raise_new_highs(app, 100);
  // The expected scrolls hold only for a full log, so the test ends here if the log has another
  // size.
  ASSERT_EQ(app.alerts.log().size(), kAlertLogSize);
  app.alert_log_open = true;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_FALSE(handle_key(step.key, app, screen));
    EXPECT_EQ(app.alert_log_scroll, step.expected);
    EXPECT_TRUE(app.alert_log_open);
  }
}

TEST(AlertLogKeys, AFewAlertsDoNotScrollAndScrollingStartsFromWhatTheScreenShows) {
  struct Case {
    const char* name;
    int alerts;
    std::uint16_t rows;  // the screen's height
    std::size_t scroll;  // kept from another screen, or moved by new alerts
    KeyEvent key;
    std::size_t expected;
  };
  // A stored scroll is first limited to what this screen can show, and only then moved. At 24 rows
  // 21 of 30 alerts fit, so 20 becomes 9: Up then gives 8, and Down stays at 9. At 40 rows all 30
  // fit, so a stored 3 becomes 0.
  const Case cases[] = {
      {"all fit: Down stays at the top", 20, 24, 0, code_key(KeyCode::Down), 0},
      {"all fit: PageDown stays at the top", 20, 24, 0, code_key(KeyCode::PageDown), 0},
      {"no alerts: Down stays at the top", 0, 24, 0, code_key(KeyCode::Down), 0},
      {"tall: Up from a lower screen's scroll", 30, 40, 3, code_key(KeyCode::Up), 0},
      {"80x24: Up from past the end moves at once", 30, 24, 20, code_key(KeyCode::Up), 8},
      {"80x24: Down from past the end", 30, 24, 20, code_key(KeyCode::Down), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    test::raise_new_highs(app, c.alerts);
    app.alert_log_open = true;
    app.alert_log_scroll = c.scroll;
    handle_key(c.key, app, term::Rect{0, 0, 80, c.rows});
    EXPECT_EQ(app.alert_log_scroll, c.expected);
  }
}

TEST(AlertLogKeys, WithoutATableOnScreenEveryAlertStaysReachableAndTheScrollIsBounded) {
  App app(50);
  test::raise_new_highs(app, 30);
  app.alert_log_open = true;
  // With a table page of 0 there is no box height to stop at, so the limit is the last alert
  // itself: 40 presses over 30 alerts end at 29.
  for (int i = 0; i < 40; ++i) handle_key(code_key(KeyCode::Down), app, test::screen_with_page(0));
  EXPECT_EQ(app.alert_log_scroll, 29u);
  handle_key(code_key(KeyCode::PageDown), app, test::screen_with_page(0));
  EXPECT_EQ(app.alert_log_scroll, 29u);
}

// The keys and the drawing agree at every height: Down stops with the oldest alert on the box's
// last line and the border saying so, and the first Up after it shows at once.
TEST(AlertLogKeys, KeysStopWhereTheDrawnBoxShowsTheOldestAlertAtEveryHeight) {
  App app(50);
  test::raise_new_highs(app, 100);
  app.alert_log_open = true;
  for (std::uint16_t rows = 12; rows <= 40; ++rows) {
    SCOPED_TRACE(rows);
    const term::Rect screen{0, 0, 80, rows};
    // Makes sure the height has room for a table. Without one the scroll would run on to the last
    // alert, as in the test above, and not stop at the box's end.
    ASSERT_GT(ui::table_page_size(App(50), screen, 0), 0u);
    app.alert_log_scroll = 0;
    // One press for each alert the log can hold is enough to reach the end at every height.
    for (std::size_t i = 0; i < kAlertLogSize; ++i) handle_key(code_key(KeyCode::Down), app, screen);
    term::Buffer bottom = term::Buffer::empty(screen);
    ui::render_alert_log(app, screen, bottom);
    const term::Rect area = ui::alert_log_area(screen, ui::alert_log_lines(app));
    // bottom() is one past the box's last line, so bottom() - 1 is the border and bottom() - 2 the
    // last line inside.
    const std::string last_line = ui::test::row_text(bottom, static_cast<std::uint16_t>(area.bottom() - 2));
    const std::string border = ui::test::row_text(bottom, static_cast<std::uint16_t>(area.bottom() - 1));
    EXPECT_NE(last_line.find("10:00:01  S01 "), std::string::npos) << last_line;
    // The box shows rows - 3 alerts. At 24 rows that is 21, so the border reads 80–100 of 100; at
    // 12 rows it is 9, giving 92–100.
    const std::string shown = std::to_string(100 - (rows - 3) + 1) + "–100 of 100";
    EXPECT_NE(border.find("└ " + shown + " ─"), std::string::npos) << border;

    const std::size_t at_end = app.alert_log_scroll;
    handle_key(code_key(KeyCode::Up), app, screen);
    // Even at 40 rows 63 alerts are hidden above the end, so at_end - 1 cannot wrap below zero.
    EXPECT_EQ(app.alert_log_scroll, at_end - 1);
    term::Buffer after_up = term::Buffer::empty(screen);
    ui::render_alert_log(app, screen, after_up);
    // Compares the drawn cells as well as the number: a scroll kept beyond the drawn end would go
    // down by one and leave the picture as it was.
    EXPECT_NE(after_up.cells(), bottom.cells()) << "Up changed nothing on screen";
  }
}

// The help takes the keys first, so a must not switch alerts on and ! must not open a second
// overlay over it.
TEST(AlertKeys, AAndBangAreInertWhileTheHelpIsOpen) {
  App app(50);
  app.help_open = true;
  handle_key(char_key(U'a'), app, test::screen_with_page(20));
  handle_key(char_key(U'!'), app, test::screen_with_page(20));
  EXPECT_TRUE(app.help_open);
  EXPECT_FALSE(app.alerts_on);
  EXPECT_FALSE(app.alert_log_open);
}

}  // namespace
}  // namespace tickerloom
