// The alert keys: a turns alerts on and off and ! opens the alert log, both in normal mode
// only; while the log is open only !, Esc and q act, they close it, and none of them quits.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/keys.hpp"
#include "shell/mouse.hpp"
#include "state/app_alerts.hpp"
#include "term/event.hpp"
#include "support/app_rows.hpp"
#include "support/overlay_keys.hpp"

namespace tickerloom {
namespace alert_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;
using term::KeyEvent;

using test::make_busy;

TEST(AlertKeys, ATogglesAlertsInNormalModeAndIsTypedWhileSearching) {
  App app(50);
  EXPECT_FALSE(handle_key(char_key(U'a'), app, 20));
  EXPECT_TRUE(app.alerts_on);
  EXPECT_FALSE(handle_key(char_key(U'a'), app, 20));
  EXPECT_FALSE(app.alerts_on);

  // Turning off ends what alerts show (set_alerts), not only the flag.
  SymbolRow old_row;
  old_row.sym = "A";
  old_row.hod = 1.0;
  SymbolRow new_row = old_row;
  new_row.hodc = 1;
  handle_key(char_key(U'a'), app, 20);
  ASSERT_TRUE(app.alerts.check_new_high(0, old_row, new_row, AlertTime{SteadyTime{}, "10:00:00"}));
  ASSERT_TRUE(app.alerts.highlighted(0, SteadyTime{}));
  handle_key(char_key(U'a'), app, 20);
  EXPECT_FALSE(app.alerts.highlighted(0, SteadyTime{}));

  App searching(50);
  searching.search_mode = true;
  for (char32_t c : {U'a', U'!'}) handle_key(char_key(c), searching, 20);
  EXPECT_FALSE(searching.alerts_on);
  EXPECT_FALSE(searching.alert_log_open);
  EXPECT_EQ(searching.search, "a!");

  // Upper-case A is another character.
  App upper(50);
  handle_key(char_key(U'A'), upper, 20);
  EXPECT_FALSE(upper.alerts_on);
}

TEST(AlertKeys, TheLogOpensWithBangAndEachClosingKeyClosesItWithoutQuitting) {
  test::expect_each_closing_key_closes({"!", char_key(U'!')}, &ViewState::alert_log_open);
}

TEST(AlertKeys, EveryOtherKeyAndTheMouseAreInertWhileTheLogIsOpen) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"a", char_key(U'a')},          {"?", char_key(U'?')},
      {"3", char_key(U'3')},          {"/", char_key(U'/')},
      {"j", char_key(U'j')},          {"Down", code_key(KeyCode::Down)},
      {"PageUp", code_key(KeyCode::PageUp)}, {"Enter", code_key(KeyCode::Enter)},
      {"ctrl-c", char_key(U'c', term::kControl)}, {"Q", char_key(U'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    make_busy(app);
    app.alert_log_open = true;
    const ViewState before = app;
    EXPECT_FALSE(handle_key(c.key, app, 3));
    EXPECT_TRUE(static_cast<const ViewState&>(app) == before);
  }

  App app(50);
  make_busy(app);
  app.alert_log_open = true;
  handle_mouse(term::MouseEvent{term::MouseKind::ScrollDown, term::MouseButton::None, 10, 20, term::kNoModifier},
               app, 3, term::Rect{0, 0, 120, 35});
  EXPECT_EQ(app.scroll, 2u);
}

TEST(AlertKeys, AAndBangAreInertWhileTheHelpIsOpen) {
  App app(50);
  app.help_open = true;
  handle_key(char_key(U'a'), app, 20);
  handle_key(char_key(U'!'), app, 20);
  EXPECT_TRUE(app.help_open);
  EXPECT_FALSE(app.alerts_on);
  EXPECT_FALSE(app.alert_log_open);
}

}  // namespace
}  // namespace tickerloom
