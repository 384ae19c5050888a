// The feed overlay's keys: i opens it from normal mode only; while it is open only i, Esc and
// q act, they close it, none of them quits, and the mouse does nothing.

#include <gtest/gtest.h>

#include <string>

#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "term/event.hpp"
#include "ui/tab_bar.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"
#include "support/overlay_keys.hpp"

namespace tickerloom {
namespace feed_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;
using term::KeyEvent;

// A screen whose tab bar sits on line 7 (summary 6, box border 1).
constexpr term::Rect kScreen{0, 0, 120, 35};
constexpr std::uint16_t kBarRow = 7;

using test::make_busy;

// make_busy leaves a search of "x" and a scroll of 2, and opening the overlay must keep both.
TEST(FeedKeys, IOpensInNormalModeAndIsTypedWhileSearching) {
  App app(50);
  make_busy(app);
  EXPECT_FALSE(handle_key(char_key(U'i'), app, test::screen_with_page(3)));
  EXPECT_TRUE(app.feed_open);
  EXPECT_EQ(app.pane().search, "x");
  EXPECT_EQ(app.pane().scroll, 2u);

  // While searching, i is added to the text already typed, so "ab" becomes "abi" and the typing
  // goes on.
  App searching(50);
  searching.pane().search_mode = true;
  searching.pane().search = "ab";
  EXPECT_FALSE(handle_key(char_key(U'i'), searching, test::screen_with_page(20)));
  EXPECT_FALSE(searching.feed_open);
  EXPECT_EQ(searching.pane().search, "abi");
  EXPECT_TRUE(searching.pane().search_mode);
}

TEST(FeedKeys, IIsInertUnderTheOtherOverlaysAndTheDetail) {
  struct Case {
    const char* name;
    bool help;
    bool alert_log;
    bool detail;
  };
  // Each case opens exactly one of the other views, so a failure names the one that let i through.
  const Case cases[] = {
      {"help", true, false, false}, {"alert log", false, true, false}, {"detail", false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    make_busy(app);
    app.help_open = c.help;
    app.alert_log_open = c.alert_log;
    if (c.detail) app.detail = "A";
    // Taken after that view is opened, so equality means both that it stays open and that
    // feed_open stays false.
    const ViewState before = app;
    EXPECT_FALSE(handle_key(char_key(U'i'), app, test::screen_with_page(3)));
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);
  }
}

TEST(FeedKeys, EachClosingKeyClosesWithoutQuitting) {
  test::expect_each_closing_key_closes({"i", char_key(U'i')}, &ViewState::feed_open);
}

TEST(FeedKeys, EveryOtherKeyAndTheMouseAreInertWhileOpen) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"?", char_key(U'?')},          {"!", char_key(U'!')},
      {"a", char_key(U'a')},          {"3", char_key(U'3')},
      {"0", char_key(U'0')},          {"/", char_key(U'/')},
      {"Space", char_key(U' ')},      {"s", char_key(U's')},
      {"S", char_key(U'S')},          {"I", char_key(U'I')},
      {"j", char_key(U'j')},          {"Down", code_key(KeyCode::Down)},
      {"Up", code_key(KeyCode::Up)},  {"PageDown", code_key(KeyCode::PageDown)},
      {"PageUp", code_key(KeyCode::PageUp)}, {"Enter", code_key(KeyCode::Enter)},
      {"Backspace", code_key(KeyCode::Backspace)}, {"ctrl-c", char_key(U'c', term::kControl)},
      {"Q", char_key(U'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    make_busy(app);
    app.feed_open = true;
    const ViewState before = app;
    EXPECT_FALSE(handle_key(c.key, app, test::screen_with_page(3)));
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);
  }

  const App blank(50);
  // The label's position is read from the layout. The events are sent with tab 0 selected, so a
  // press on the third label that got through would change the view.
  const ui::TabLabel third = ui::tab_labels(blank, blank.pane())[2];
  const term::MouseEvent events[] = {
      {term::MouseKind::ScrollDown, term::MouseButton::None, 10, 20, term::kNoModifier},
      {term::MouseKind::ScrollUp, term::MouseButton::None, 10, 20, term::kNoModifier},
      {term::MouseKind::Down, term::MouseButton::Left, static_cast<std::uint16_t>(third.begin + 1), kBarRow,
       term::kNoModifier},
      {term::MouseKind::Down, term::MouseButton::Left, 10, kBarRow + 3, term::kNoModifier},  // a table row
  };
  for (const term::MouseEvent& event : events) {
    App app(50);
    // Has to come before the lines that follow, because it sets a search of its own that would
    // hide rows again.
    make_busy(app);
    app.pane().tab = 0;  // every row in view, so each event would act without the overlay
    app.pane().search.clear();
    app.feed_open = true;
    const ViewState before = app;
    handle_mouse(event, app, kScreen);
    // The kind is cast to a number so that it can be printed, as the events have no name to trace.
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before) << static_cast<int>(event.kind);
  }
}

}  // namespace feed_keys_test
}  // namespace tickerloom
