// Keys and the mouse over panes: p steps through the layouts that fit the screen, Tab and a
// click move the focus, and every key and click acts on the focused pane as on the one table,
// paging by that pane's own rows; the wheel scrolls the pane under the pointer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "state/panes.hpp"
#include "state/views.hpp"
#include "support/app_rows.hpp"
#include "support/row_syms.hpp"
#include "ui/screen.hpp"
#include "ui/tab_bar.hpp"

namespace tickerloom {
namespace pane_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;
using Layouts = std::vector<PaneLayout>;

constexpr term::Rect kWide{0, 0, 200, 60};
// Two stacked panes of 17 and 18 lines: tables of 12 and 13 lines.
constexpr term::Rect kTall{0, 0, 120, 41};

TEST(PaneKeys, PStepsThroughTheLayoutsThatFitTheScreen) {
  struct Case {
    const char* name;
    term::Rect screen;
    Layouts steps;
  };
  const Case cases[] = {
      {"80x24", {0, 0, 80, 24}, {PaneLayout::One, PaneLayout::One}},
      {"200x60", kWide, {PaneLayout::TwoSideBySide, PaneLayout::TwoStacked, PaneLayout::One}},
      {"300x80", {0, 0, 300, 80},
       {PaneLayout::TwoSideBySide, PaneLayout::ThreeSideBySide, PaneLayout::TwoStacked, PaneLayout::One}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    for (PaneLayout expected : c.steps) {
      EXPECT_FALSE(handle_key(char_key(U'p'), app, c.screen));
      EXPECT_EQ(app.layout, expected);
      EXPECT_EQ(app.panes.size(), pane_count(expected));
    }
  }
  App typing(50);
  handle_key(char_key(U'/'), typing, kWide);
  handle_key(char_key(U'p'), typing, kWide);
  EXPECT_EQ(typing.layout, PaneLayout::One);
  EXPECT_EQ(typing.pane().search, "p");
}

TEST(PaneKeys, TabMovesTheFocusRoundButNotWhileTyping) {
  App app(50);
  handle_key(code_key(KeyCode::Tab), app, kWide);
  EXPECT_EQ(app.focus, 0u);
  handle_key(char_key(U'p'), app, kWide);
  handle_key(code_key(KeyCode::Tab), app, kWide);
  EXPECT_EQ(app.focus, 1u);
  handle_key(code_key(KeyCode::Tab), app, kWide);
  EXPECT_EQ(app.focus, 0u);
  handle_key(char_key(U'/'), app, kWide);
  handle_key(code_key(KeyCode::Tab), app, kWide);
  EXPECT_EQ(app.focus, 0u);
  EXPECT_TRUE(app.pane().search_mode);
}

// Rows S0..S99, two panes on kWide, the second focused and showing "7:Vol/Min".
void split_with_rows(App& app) {
  test::add_numbered_rows(app.symbols, 100);
  handle_key(char_key(U'p'), app, kWide);
  handle_key(code_key(KeyCode::Tab), app, kWide);
  handle_key(char_key(U'7'), app, kWide);
}

TEST(PaneKeys, EveryViewKeyActsOnTheFocusedPaneOnly) {
  struct Case {
    const char* name;
    std::vector<term::KeyEvent> keys;
  };
  const Case cases[] = {
      {"a digit", {char_key(U'8')}},
      {"a search typed and kept", {char_key(U'/'), char_key(U'S'), char_key(U'7'), code_key(KeyCode::Enter)}},
      {"a search typed, half done", {char_key(U'/'), char_key(U'S')}},
      {"Esc clears the search", {char_key(U'/'), char_key(U'S'), code_key(KeyCode::Enter), code_key(KeyCode::Esc)}},
      {"a scan", {char_key(U'f'), char_key(U'v'), char_key(U'o'), char_key(U'l'), char_key(U'<'), char_key(U'9'),
                  char_key(U'5'), char_key(U'0'), code_key(KeyCode::Enter)}},
      {"a scan prompt open", {char_key(U'f'), char_key(U'x')}},
      {"frozen", {char_key(U' ')}},
      {"sorted both ways", {char_key(U's'), char_key(U's'), char_key(U'S')}},
      {"scrolled", {code_key(KeyCode::Down), code_key(KeyCode::PageDown), char_key(U'j')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(1000);
    split_with_rows(app);
    // A search in force in each pane.
    app.panes[0].search = "S1";
    app.panes[1].search = "S";
    const TableView left = app.panes[0];
    const TableView right = app.panes[1];
    for (const term::KeyEvent& key : c.keys) EXPECT_FALSE(handle_key(key, app, kWide));
    EXPECT_EQ(app.panes[0], left);
    EXPECT_NE(app.panes[1], right);
    EXPECT_EQ(app.focus, 1u);
  }
}

TEST(PaneKeys, PagingMovesByTheFocusedPanesOwnTableLines) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 100);
  handle_key(char_key(U'p'), app, kTall);
  ASSERT_EQ(app.layout, PaneLayout::TwoStacked);
  handle_key(code_key(KeyCode::PageDown), app, kTall);
  EXPECT_EQ(app.panes[0].scroll, 12u);
  handle_key(code_key(KeyCode::Tab), app, kTall);
  handle_key(char_key(U'1'), app, kTall);
  handle_key(code_key(KeyCode::PageDown), app, kTall);
  handle_key(code_key(KeyCode::PageDown), app, kTall);
  EXPECT_EQ(app.panes[1].scroll, 26u);
  // Down stops where the pane's last page is full: 100 rows less its 13 lines.
  app.panes[1].scroll = 86;
  handle_key(code_key(KeyCode::Down), app, kTall);
  handle_key(code_key(KeyCode::Down), app, kTall);
  EXPECT_EQ(app.panes[1].scroll, 87u);
  EXPECT_EQ(app.panes[0].scroll, 12u);
}

TEST(PaneKeys, EnterOpensTheDetailOfTheFocusedPanesFirstRowAndItMovesAlongThatPane) {
  App app(50);
  split_with_rows(app);
  handle_key(char_key(U'8'), app, kWide);  // symbol order: S0 S1 S10 S11 …
  app.pane().scroll = 2;
  handle_key(code_key(KeyCode::Enter), app, kWide);
  EXPECT_EQ(app.detail, "S10");
  handle_key(code_key(KeyCode::Down), app, kWide);
  EXPECT_EQ(app.detail, "S11");
  handle_key(code_key(KeyCode::Tab), app, kWide);
  EXPECT_EQ(app.focus, 1u) << "the detail takes the keys";
  EXPECT_EQ(app.panes[0].scroll, 0u);
}

term::MouseEvent mouse(term::MouseKind kind, std::uint16_t column, std::uint16_t row) {
  return term::MouseEvent{kind, kind == term::MouseKind::Down ? term::MouseButton::Left : term::MouseButton::None,
                          column, row, term::kNoModifier};
}

// The right pane's box starts at column 100; its bar is on line 7, its first row on line 10.
constexpr std::uint16_t kRightBar = 101;

TEST(PaneMouse, AClickFocusesItsPaneAndActsThere) {
  App app(50);
  split_with_rows(app);
  handle_key(code_key(KeyCode::Tab), app, kWide);  // the left pane
  const TableView left = app.panes[0];
  const std::vector<ui::TabLabel> labels = ui::tab_labels(app, app.panes[1], 98);
  ASSERT_GT(labels.size(), 7u);
  handle_mouse(mouse(term::MouseKind::Down, static_cast<std::uint16_t>(kRightBar + labels[7].begin), 7), app, kWide);
  EXPECT_EQ(app.focus, 1u);
  EXPECT_EQ(app.panes[1].tab, 7u);
  EXPECT_EQ(app.panes[0], left);
  // Its third row: 8:All's third symbol.
  handle_mouse(mouse(term::MouseKind::Down, 120, 12), app, kWide);
  EXPECT_EQ(app.detail, "S10");
  handle_key(code_key(KeyCode::Esc), app, kWide);
  // A click anywhere else in a pane (its legend line) only focuses it.
  handle_mouse(mouse(term::MouseKind::Down, 30, 58), app, kWide);
  EXPECT_EQ(app.focus, 0u);
  EXPECT_EQ(app.panes[0], left);
  EXPECT_FALSE(app.detail);
  // The summary is no pane.
  handle_mouse(mouse(term::MouseKind::Down, 150, 2), app, kWide);
  EXPECT_EQ(app.focus, 0u);
}

TEST(PaneMouse, TheWheelScrollsThePaneUnderThePointerWithoutFocusingIt) {
  App app(1000);
  split_with_rows(app);
  handle_mouse(mouse(term::MouseKind::ScrollDown, 20, 30), app, kWide);
  EXPECT_EQ(app.panes[0].scroll, 3u);
  EXPECT_EQ(app.panes[1].scroll, 0u);
  EXPECT_EQ(app.focus, 1u);
  // Over the summary: the focused pane.
  handle_mouse(mouse(term::MouseKind::ScrollDown, 20, 2), app, kWide);
  EXPECT_EQ(app.panes[1].scroll, 3u);
  handle_mouse(mouse(term::MouseKind::ScrollUp, 20, 30), app, kWide);
  EXPECT_EQ(app.panes[0].scroll, 0u);
  EXPECT_EQ(app.panes[1].scroll, 3u);
}

}  // namespace pane_keys_test
}  // namespace tickerloom
