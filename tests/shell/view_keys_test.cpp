// The freeze and sort keys: Space freezes and lets go, s steps the sort through the columns, S
// reverses it, all in normal mode only; while a search is typed they are characters of it, and
// no overlay lets them through. Another view, by key or click, lets a freeze go; the scroll
// keys stop at the held rows.

#include <gtest/gtest.h>

#include <string>

#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "state/freeze.hpp"
#include "state/views.hpp"
#include "term/event.hpp"
#include "ui/tab_bar.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"

namespace tickerloom {
namespace view_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;

TEST(ViewKeys, SpaceFreezesAndLetsGoKeepingTheScroll) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 5);
  app.pane().scroll = 2;
  EXPECT_FALSE(handle_key(char_key(U' '), app, test::screen_with_page(20)));
  ASSERT_NE(frozen_table(app.pane()), nullptr);
  EXPECT_EQ(app.pane().scroll, 2u);
  EXPECT_FALSE(handle_key(char_key(U' '), app, test::screen_with_page(20)));
  EXPECT_FALSE(app.pane().frozen.has_value());
  EXPECT_EQ(app.pane().scroll, 2u);
}

TEST(ViewKeys, SStepsThroughTheColumnsAndBackSReversesFromTheTop) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 5);
  app.pane().tab = 8;  // the after-hours view steps through its own columns
  for (SortColumn expected : kAfterHoursSortColumns) {
    app.pane().scroll = 3;
    EXPECT_FALSE(handle_key(char_key(U's'), app, test::screen_with_page(20)));
    EXPECT_EQ(app.pane().sorts[8], (ColumnSort{expected, false}));
    EXPECT_EQ(app.pane().scroll, 0u);
    app.pane().scroll = 3;
    EXPECT_FALSE(handle_key(char_key(U'S'), app, test::screen_with_page(20)));
    EXPECT_EQ(app.pane().sorts[8], (ColumnSort{expected, true}));
    EXPECT_EQ(app.pane().scroll, 0u);
  }
  handle_key(char_key(U's'), app, test::screen_with_page(20));
  EXPECT_EQ(app.pane().sorts[8], ColumnSort{});
  // S on the view's own order changes nothing, not even the scroll.
  app.pane().scroll = 3;
  handle_key(char_key(U'S'), app, test::screen_with_page(20));
  EXPECT_EQ(app.pane().sorts[8], ColumnSort{});
  EXPECT_EQ(app.pane().scroll, 3u);
  for (std::size_t tab = 0; tab < 8; ++tab) EXPECT_EQ(app.pane().sorts[tab], ColumnSort{}) << tab;
}

TEST(ViewKeys, TypedIntoASearchAndSwallowedByOverlays) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 5);
  app.pane().search_mode = true;
  for (char32_t ch : {U's', U' ', U'S'}) handle_key(char_key(ch), app, test::screen_with_page(20));
  EXPECT_EQ(app.pane().search, "s S");
  EXPECT_FALSE(app.pane().frozen.has_value());
  EXPECT_EQ(app.pane().sorts[0], ColumnSort{});

  app.pane().search_mode = false;
  for (bool help : {true, false}) {
    SCOPED_TRACE(help ? "help" : "alert log");
    app.help_open = help;
    app.alert_log_open = !help;
    for (char32_t ch : {U's', U' ', U'S'}) handle_key(char_key(ch), app, test::screen_with_page(20));
    EXPECT_FALSE(app.pane().frozen.has_value());
    EXPECT_EQ(app.pane().sorts[0], ColumnSort{});
  }
}

TEST(ViewKeys, AnotherViewByKeyOrClickLetsAFreezeGo) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 5);
  handle_key(char_key(U' '), app, test::screen_with_page(20));
  handle_key(char_key(U'1'), app, test::screen_with_page(20));  // the view on screen: stays frozen
  EXPECT_NE(frozen_table(app.pane()), nullptr);
  handle_key(char_key(U'2'), app, test::screen_with_page(20));
  EXPECT_FALSE(app.pane().frozen.has_value());
  app.watch.toggle("S1");
  handle_key(char_key(U' '), app, test::screen_with_page(20));
  handle_key(char_key(U'0'), app, test::screen_with_page(20));  // the watch view
  EXPECT_EQ(app.pane().tab, kWatchTab);
  EXPECT_FALSE(app.pane().frozen.has_value());
  handle_key(char_key(U'2'), app, test::screen_with_page(20));

  constexpr term::Rect screen{0, 0, 120, 35};
  handle_key(char_key(U' '), app, test::screen_with_page(20));
  ASSERT_NE(frozen_table(app.pane()), nullptr);
  for (const ui::TabLabel& label : ui::tab_labels(app, app.pane())) {
    if (label.tab != 4) continue;
    // The bar sits on line 7, one cell in from the box's left border.
    handle_mouse(term::MouseEvent{term::MouseKind::Down, term::MouseButton::Left,
                                  static_cast<std::uint16_t>(label.begin + 1), 7, term::kNoModifier},
                 app, screen);
  }
  EXPECT_EQ(app.pane().tab, 4u);
  EXPECT_FALSE(app.pane().frozen.has_value());
}

TEST(ViewKeys, ScrollingStopsAtTheHeldRows) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 6);
  handle_key(char_key(U' '), app, test::screen_with_page(4));
  for (std::size_t i = 6; i < 100; ++i) {  // the live view grows; the frozen one does not
    SymbolRow r;
    r.sym = "N" + std::to_string(i);
    r.last = 1.0;
    r.vol = 5000;
    test::add_row(app.symbols, r);
  }
  for (std::size_t expected : {2u, 2u}) {
    handle_key(code_key(KeyCode::PageDown), app, test::screen_with_page(4));
    EXPECT_EQ(app.pane().scroll, expected);
  }
  handle_key(char_key(U' '), app, test::screen_with_page(4));
  handle_key(code_key(KeyCode::PageDown), app, test::screen_with_page(4));
  EXPECT_EQ(app.pane().scroll, 6u);
}

}  // namespace
}  // namespace tickerloom
