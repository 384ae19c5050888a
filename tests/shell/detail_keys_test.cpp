// Keys and clicks of the detail and the watch list: Enter opens the first row on screen and a
// click the row clicked; while the detail is open only moving, w and closing act; 0 selects
// the watch view only while something is watched; search typing keeps Enter and takes 0 and w.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "state/views.hpp"
#include "ui/tab_bar.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"

namespace tickerloom {
namespace detail_keys_test {

// Sets the symbol alone, which is all these tests look at in an after-hours row.
AhRow ah_row(const char* sym) {
  AhRow row;
  row.sym = sym;
  return row;
}

using term::char_key;
using term::code_key;
using term::KeyCode;
using term::MouseButton;
using term::MouseEvent;
using term::MouseKind;

// A 120x35 screen: summary 6 lines, the panel's border, the tab bar (line 7), a spacer, the
// table's header (line 9) and its first row on line 10.
constexpr term::Rect kScreen{0, 0, 120, 35};
constexpr std::uint16_t kFirstRowLine = 10;

MouseEvent left_press(std::uint16_t column, std::uint16_t row) {
  return MouseEvent{MouseKind::Down, MouseButton::Left, column, row, term::kNoModifier};
}

TEST(DetailKeys, EnterOpensTheFirstRowOnScreen) {
  struct Case {
    const char* name;
    std::size_t tab;
    std::size_t scroll;
    std::optional<std::string> opened;
  };
  // Enter takes the row at the pane's scroll in the list of the current view, so the after-hours
  // view reads ah_rows and not symbols. A scroll of 99 over 30 rows counts as the last row, S29,
  // and a view without rows opens nothing.
  const Case cases[] = {
      {"top of the volume view", 0, 0, "S0"},
      {"scrolled", 0, 7, "S7"},
      {"scrolled past the end: the last row, which is all the table shows", 0, 99, "S29"},
      {"an empty view", 2, 0, std::nullopt},  // "3:Losers": no row has a change
      {"the after-hours list", kAfterHoursTab, 1, "AH2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(1000);
    test::add_numbered_rows(app.symbols, 30);
    app.ah_rows = {ah_row("AH1"), ah_row("AH2")};
    app.pane().tab = c.tab;
    app.pane().scroll = c.scroll;
    EXPECT_FALSE(handle_key(code_key(KeyCode::Enter), app, test::screen_with_page(24)));
    EXPECT_EQ(app.detail, c.opened);
    EXPECT_EQ(app.pane().tab, c.tab);
    // Opening must not write the limited scroll back: in the case that starts at 99 it is still 99
    // afterwards.
    EXPECT_EQ(app.pane().scroll, c.scroll);
  }

  // While the search is typed, Enter only ends the typing.
  App app(1000);
  // The first Enter after / ends the typing and keeps the text as the search. The detail stays
  // closed, although rows are there to open.
  test::add_numbered_rows(app.symbols, 30);
  handle_key(char_key(U'/'), app, test::screen_with_page(24));
  handle_key(char_key(U'S'), app, test::screen_with_page(24));
  handle_key(code_key(KeyCode::Enter), app, test::screen_with_page(24));
  EXPECT_FALSE(app.pane().search_mode);
  EXPECT_EQ(app.pane().search, "S");
  EXPECT_EQ(app.detail, std::nullopt);
}

TEST(DetailKeys, WhileOpenOnlyMovingWatchingAndClosingAct) {
  struct Case {
    const char* name;
    term::KeyEvent key;
    std::optional<std::string> detail;  // starts on S5
    bool watched;                       // S5 watched after the key
  };
  // Moving goes to the neighbouring symbol in the table's order, S4 or S6 from S5. The upper-case
  // letters show that w, j, k and q act in lower case only.
  const Case cases[] = {
      {"Up", code_key(KeyCode::Up), "S4", false},
      {"k", char_key(U'k'), "S4", false},
      {"Down", code_key(KeyCode::Down), "S6", false},
      {"j", char_key(U'j'), "S6", false},
      {"w watches", char_key(U'w'), "S5", true},
      {"Enter closes", code_key(KeyCode::Enter), std::nullopt, false},
      {"Esc closes", code_key(KeyCode::Esc), std::nullopt, false},
      {"q closes and does not quit", char_key(U'q'), std::nullopt, false},
      {"Ctrl-C", char_key(U'c', term::kControl), "S5", false},
      {"a view key", char_key(U'3'), "S5", false},
      {"0", char_key(U'0'), "S5", false},
      {"/", char_key(U'/'), "S5", false},
      {"?", char_key(U'?'), "S5", false},
      {"a", char_key(U'a'), "S5", false},
      {"!", char_key(U'!'), "S5", false},
      {"Page Down", code_key(KeyCode::PageDown), "S5", false},
      {"W", char_key(U'W'), "S5", false},
      {"J", char_key(U'J'), "S5", false},
      {"K", char_key(U'K'), "S5", false},
      {"Q", char_key(U'Q'), "S5", false},
      {"Backspace", code_key(KeyCode::Backspace), "S5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(1000);
    test::add_numbered_rows(app.symbols, 30);
    app.pane().scroll = 4;
    // Every numbered symbol contains S, so this search hides none of S5's neighbours, yet it would
    // show if a key changed the text.
    app.pane().search = "S";
    open_detail(app, "S5");
    EXPECT_FALSE(handle_key(c.key, app, test::screen_with_page(24)));
    EXPECT_EQ(app.detail, c.detail);
    EXPECT_EQ(app.watch.contains("S5"), c.watched);
    EXPECT_EQ(app.pane().tab, 0u);
    // Moving changes the symbol in the detail but not the table behind it, which keeps its scroll
    // of 4.
    EXPECT_EQ(app.pane().scroll, 4u);
    EXPECT_EQ(app.pane().search, "S");
    // The flags from here on belong to /, ?, ! and a, each of which would set one of them if it
    // got through to normal mode.
    EXPECT_FALSE(app.pane().search_mode);
    EXPECT_FALSE(app.help_open);
    EXPECT_FALSE(app.alert_log_open);
    EXPECT_FALSE(app.alerts_on);
  }

  // w again unwatches.
  App app(1000);
  test::add_numbered_rows(app.symbols, 30);
  open_detail(app, "S5");
  handle_key(char_key(U'w'), app, test::screen_with_page(24));
  // The first press adds S5 and the second removes it, which leaves the list empty.
  handle_key(char_key(U'w'), app, test::screen_with_page(24));
  EXPECT_TRUE(app.watch.empty());
}

TEST(DetailKeys, ZeroSelectsTheWatchViewOnlyWhileSomethingIsWatched) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 30);
  // A view and a scroll other than 0 make it visible that 0 does nothing at all while the watch
  // list is empty, not even a reset of the scroll.
  app.pane().tab = 3;
  app.pane().scroll = 5;
  handle_key(char_key(U'0'), app, test::screen_with_page(24));
  EXPECT_EQ(app.pane().tab, 3u);
  EXPECT_EQ(app.pane().scroll, 5u);

  // With S2 watched the same key now selects the watch view and starts it at the top, so the
  // scroll of 5 is gone and Enter opens S2.
  toggle_watch(app, "S2");
  handle_key(char_key(U'0'), app, test::screen_with_page(24));
  EXPECT_EQ(app.pane().tab, kWatchTab);
  EXPECT_EQ(app.pane().scroll, 0u);
  handle_key(code_key(KeyCode::Enter), app, test::screen_with_page(24));
  EXPECT_EQ(app.detail, "S2");
  handle_key(char_key(U'w'), app, test::screen_with_page(24));  // the last one: back to the first view
  EXPECT_EQ(app.pane().tab, 0u);
  // The detail is still open after w. It has to be closed here, because / does nothing while it is
  // open and the search below would never start.
  handle_key(code_key(KeyCode::Esc), app, test::screen_with_page(24));

  // Typed into a search, 0 and w are characters.
  handle_key(char_key(U'/'), app, test::screen_with_page(24));
  handle_key(char_key(U'0'), app, test::screen_with_page(24));
  handle_key(char_key(U'w'), app, test::screen_with_page(24));
  EXPECT_EQ(app.pane().search, "0w");
  EXPECT_EQ(app.pane().tab, 0u);
  EXPECT_TRUE(app.watch.empty());
}

TEST(DetailClicks, ALeftPressOnARowOpensItsSymbol) {
  struct Case {
    const char* name;
    MouseEvent event;
    std::size_t scroll;
    std::optional<std::string> opened;
  };
  // The limits of the table are tried on each side. With a scroll of 25 the 30 rows end four lines
  // below the first, so line + 4 is S29 and line + 5 is empty. Column 0 is the border, and only
  // the press of the left button counts, not its release.
  const Case cases[] = {
      {"first row", left_press(3, kFirstRowLine), 0, "S0"},
      {"fourth row, far right of the row", left_press(118, kFirstRowLine + 3), 0, "S3"},
      {"scrolled", left_press(40, kFirstRowLine + 2), 10, "S12"},
      {"the last row", left_press(40, kFirstRowLine + 4), 25, "S29"},
      {"below the last row", left_press(40, kFirstRowLine + 5), 25, std::nullopt},
      {"the header", left_press(40, kFirstRowLine - 1), 0, std::nullopt},
      {"the box's border", left_press(0, kFirstRowLine), 0, std::nullopt},
      {"the legend", left_press(40, 33), 0, std::nullopt},
      {"a right press", MouseEvent{MouseKind::Down, MouseButton::Right, 40, kFirstRowLine, term::kNoModifier}, 0,
       std::nullopt},
      {"a release", MouseEvent{MouseKind::Up, MouseButton::Left, 40, kFirstRowLine, term::kNoModifier}, 0,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(1000);
    test::add_numbered_rows(app.symbols, 30);
    app.pane().scroll = c.scroll;
    // The detail starts closed in each case, so a nullopt afterwards means that the click opened
    // nothing.
    handle_mouse(c.event, app, kScreen);
    EXPECT_EQ(app.detail, c.opened);
    EXPECT_EQ(app.pane().scroll, c.scroll);
  }
}

TEST(DetailClicks, NothingActsWhileTheDetailIsOpenAndTheWatchTabTakesClicks) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 30);
  open_detail(app, "S5");
  for (const MouseEvent& e : {left_press(40, kFirstRowLine), left_press(3, 7),
                              MouseEvent{MouseKind::ScrollDown, MouseButton::None, 40, 20, term::kNoModifier}}) {
    // The same App takes all three events, a row press, a tab bar press and a wheel step, and each
    // must leave the detail, the view and the scroll alone.
    handle_mouse(e, app, kScreen);
    EXPECT_EQ(app.detail, "S5");
    EXPECT_EQ(app.pane().tab, 0u);
    EXPECT_EQ(app.pane().scroll, 0u);
  }
  // Clicks do nothing while the detail is open, so it has to be closed before the watch tab can be
  // tried.
  close_detail(app);

  toggle_watch(app, "S5");
  // Read after toggle_watch, so that the labels include the watch tab. Its column comes from the
  // layout itself, and begin + 1 falls inside the label.
  const std::vector<ui::TabLabel> labels = ui::tab_labels(app, app.pane());
  ASSERT_EQ(labels.back().tab, kWatchTab);
  handle_mouse(left_press(static_cast<std::uint16_t>(labels.back().begin + 1), 7), app, kScreen);
  EXPECT_EQ(app.pane().tab, kWatchTab);
  // S5 is the only watched symbol, so the first row of the watch view must be S5.
  handle_mouse(left_press(40, kFirstRowLine), app, kScreen);
  EXPECT_EQ(app.detail, "S5");
}

}  // namespace
}  // namespace tickerloom
