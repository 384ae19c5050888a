// The help overlay's keys: ? opens it at its top from normal mode only; while it is open only
// ?, Esc and q act, they close it, and none of them quits, and the arrows, k, j and the page
// keys scroll it, stopping where the drawn box shows its last line.

#include <gtest/gtest.h>

#include <string>

#include "shell/keys.hpp"
#include "term/event.hpp"
#include "ui/help.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"
#include "support/overlay_keys.hpp"

namespace tickerloom {
namespace help_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;
using term::KeyEvent;

TEST(HelpKeys, QuestionMarkOpensInNormalModeAndIsTypedWhileSearching) {
  App app(50);
  app.help_scroll = 3;  // where the help was left last time
  EXPECT_FALSE(handle_key(char_key(U'?'), app, test::screen_with_page(20)));
  EXPECT_TRUE(app.help_open);
  EXPECT_EQ(app.help_scroll, 0u);

  App searching(50);
  searching.pane().search_mode = true;
  searching.pane().search = "ab";
  EXPECT_FALSE(handle_key(char_key(U'?'), searching, test::screen_with_page(20)));
  EXPECT_FALSE(searching.help_open);
  EXPECT_EQ(searching.pane().search, "ab?");
}

TEST(HelpKeys, EachClosingKeyClosesWithoutQuitting) {
  test::expect_each_closing_key_closes({"?", char_key(U'?')}, &ViewState::help_open);
}

// Makes app a view state that no key may change while the help is open, but for its scroll.
void make_busy_with_help(App& app) {
  test::make_busy(app);
  app.help_open = true;
  app.help_scroll = 1;
}

TEST(HelpKeys, EveryOtherKeyIsInertWhileOpen) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"3", char_key(U'3')},          {"9", char_key(U'9')},
      {"/", char_key(U'/')},          {"i", char_key(U'i')},
      {"!", char_key(U'!')},          {"a", char_key(U'a')},
      {"J", char_key(U'J')},          {"K", char_key(U'K')},
      {"Left", code_key(KeyCode::Left)}, {"Home", code_key(KeyCode::Home)},
      {"Enter", code_key(KeyCode::Enter)}, {"Backspace", code_key(KeyCode::Backspace)},
      {"ctrl-c", char_key(U'c', term::kControl)}, {"Q", char_key(U'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    make_busy_with_help(app);
    const ViewState before = app;
    EXPECT_FALSE(handle_key(c.key, app, test::screen_with_page(3)));
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);
  }
}

TEST(HelpKeys, ScrollKeysMoveOnlyTheHelp) {
  for (const KeyEvent key : {code_key(KeyCode::Down), code_key(KeyCode::Up), char_key(U'j'), char_key(U'k'),
                             code_key(KeyCode::PageDown), code_key(KeyCode::PageUp)}) {
    App app(50);
    make_busy_with_help(app);
    ViewState before = app;
    EXPECT_FALSE(handle_key(key, app, test::screen_with_page(13)));
    EXPECT_NE(app.help_scroll, before.help_scroll);
    before.help_scroll = app.help_scroll;
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);  // the table's scroll stays
  }
}

TEST(HelpKeys, AnEightyByTwentyFourScreenScrollsThroughItsHiddenLines) {
  // help_test pins the lines and the 22 of them inside the box at 80x24.
  const term::Rect screen{0, 0, 80, 24};
  const std::size_t hidden = ui::help_lines().size() - 22;
  ASSERT_GE(hidden, 3u);
  App app(50);
  app.help_open = true;
  const auto press = [&](const KeyEvent& key, std::size_t expected, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(handle_key(key, app, screen));
    EXPECT_EQ(app.help_scroll, expected);
    EXPECT_TRUE(app.help_open);
  };
  press(code_key(KeyCode::Down), 1, "Down");
  press(char_key(U'j'), 2, "j");
  for (std::size_t at = 3; at <= hidden; ++at) press(code_key(KeyCode::Down), at, "Down to the end");
  press(code_key(KeyCode::Down), hidden, "Down stops");
  press(char_key(U'j'), hidden, "j stops");
  press(char_key(U'k'), hidden - 1, "k");
  press(code_key(KeyCode::Up), hidden - 2, "Up");
  press(code_key(KeyCode::PageDown), hidden, "PageDown to the end");
  press(code_key(KeyCode::PageDown), hidden, "PageDown stops");
  press(code_key(KeyCode::PageUp), 0, "PageUp to the top");
  press(code_key(KeyCode::Up), 0, "Up stops");
  press(char_key(U'k'), 0, "k stops");
}

TEST(HelpKeys, ScrollingStartsFromWhatTheScreenShows) {
  // The help lines below the box at 80x24.
  const std::size_t kHidden = ui::help_lines().size() - 22;
  struct Case {
    const char* name;
    std::uint16_t rows;  // the screen's height
    std::size_t scroll;  // kept from another screen
    KeyEvent key;
    std::size_t expected;
  };
  const Case cases[] = {
      {"tall: Down stays at the top", 40, 0, code_key(KeyCode::Down), 0},
      {"tall: PageDown stays at the top", 40, 0, code_key(KeyCode::PageDown), 0},
      {"tall: Up from a lower screen's scroll", 40, 3, code_key(KeyCode::Up), 0},
      {"80x24: Up from past the end moves at once", 24, 40, code_key(KeyCode::Up), kHidden - 1},
      {"80x24: Down from past the end", 24, 40, code_key(KeyCode::Down), kHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.help_open = true;
    app.help_scroll = c.scroll;
    handle_key(c.key, app, term::Rect{0, 0, 80, c.rows});
    EXPECT_EQ(app.help_scroll, c.expected);
  }
}

TEST(HelpKeys, WithoutATableOnScreenEveryLineStaysReachableAndTheScrollIsBounded) {
  App app(50);
  app.help_open = true;
  const std::size_t last = ui::help_lines().size() - 1;
  for (std::size_t i = 0; i < last + 5; ++i) handle_key(code_key(KeyCode::Down), app, test::screen_with_page(0));
  EXPECT_EQ(app.help_scroll, last);
  handle_key(code_key(KeyCode::PageDown), app, test::screen_with_page(0));
  EXPECT_EQ(app.help_scroll, last);
}

// The keys and the drawing agree at every height: Down stops with the last line on the box's
// last row, and the first Up after it shows at once.
TEST(HelpKeys, KeysStopWhereTheDrawnBoxShowsItsLastLineAtEveryHeight) {
  const std::vector<term::Line> lines = ui::help_lines();
  std::string last;
  for (const term::Span& span : lines.back().spans) last += span.content;
  for (std::uint16_t rows = 12; rows <= 40; ++rows) {
    SCOPED_TRACE(rows);
    const term::Rect screen{0, 0, 80, rows};
    ASSERT_GT(ui::table_page_size(App(50), screen, 0), 0u);
    App app(50);
    app.help_open = true;
    for (std::size_t i = 0; i < lines.size(); ++i) handle_key(code_key(KeyCode::Down), app, screen);
    term::Buffer bottom = term::Buffer::empty(screen);
    ui::render_help(screen, app.help_scroll, bottom);
    const term::Rect area = ui::help_area(screen);
    const auto last_row = static_cast<std::uint16_t>(area.bottom() - 2);
    EXPECT_NE(ui::test::row_text(bottom, last_row).find(last), std::string::npos)
        << ui::test::row_text(bottom, last_row);

    const std::size_t at_end = app.help_scroll;
    handle_key(code_key(KeyCode::Up), app, screen);
    term::Buffer after_up = term::Buffer::empty(screen);
    ui::render_help(screen, app.help_scroll, after_up);
    EXPECT_EQ(app.help_scroll, at_end > 0 ? at_end - 1 : 0);
    if (at_end > 0) {
      EXPECT_NE(after_up.cells(), bottom.cells()) << "Up changed nothing on screen";
    }
  }
}

}  // namespace
}  // namespace tickerloom
