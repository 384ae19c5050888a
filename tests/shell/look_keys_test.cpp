// The look keys: t cycles the colour themes and marks the theme as the user's choice, T turns
// the stripe between its 24-bit and 256-colour forms; each shows the note for 3 s from the key.
// Only in normal mode: a typed search or scan takes them as characters, overlays and the
// detail ignore them.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/keys.hpp"
#include "state/app_detail.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"
#include "term/event.hpp"

namespace tickerloom {
namespace look_keys_test {

using namespace std::chrono_literals;
using term::char_key;

const SteadyTime kT0 = SteadyTime{} + 500s;

TEST(LookKeys, TCyclesTheFourThemesAndBackEachTimeWithItsNote) {
  App app(50);
  test::make_busy(app);
  const Theme expected[] = {Theme::Light, Theme::ColourBlind, Theme::Plain, Theme::Dark, Theme::Light};
  SteadyTime now = kT0;
  for (Theme theme : expected) {
    EXPECT_FALSE(handle_key(char_key(U't'), app, test::screen_with_page(20), now));
    EXPECT_EQ(app.look.theme, theme);
    EXPECT_TRUE(app.look.theme_chosen);
    EXPECT_EQ(app.look.note_until, now + 3s);
    now += 1s;
  }
  EXPECT_FALSE(app.look.stripe_256);
  // Nothing else of the view changes.
  EXPECT_EQ(app.pane().tab, 1u);
  EXPECT_EQ(app.pane().scroll, 2u);
  EXPECT_EQ(app.pane().search, "x");
}

TEST(LookKeys, UpperTTogglesTheStripeFormAndLeavesTheTheme) {
  App app(50);
  app.look.theme = Theme::Light;
  EXPECT_FALSE(handle_key(char_key(U'T'), app, test::screen_with_page(20), kT0));
  EXPECT_TRUE(app.look.stripe_256);
  EXPECT_EQ(app.look.note_until, kT0 + 3s);
  EXPECT_EQ(app.look.theme, Theme::Light);
  // The stripe is no choice of theme: a later answer about the background may still set one.
  EXPECT_FALSE(app.look.theme_chosen);
  EXPECT_FALSE(handle_key(char_key(U'T'), app, test::screen_with_page(20), kT0 + 10s));
  EXPECT_FALSE(app.look.stripe_256);
  EXPECT_EQ(app.look.note_until, kT0 + 13s);
}

TEST(LookKeys, TypedTextTakesThemAndOverlaysAndTheDetailIgnoreThem) {
  struct Case {
    const char* name;
    void (*open)(App&);
  };
  const Case cases[] = {
      {"search typed", [](App& app) { app.pane().search_mode = true; }},
      {"scan typed", [](App& app) { app.pane().scan_mode = true; }},
      {"help", [](App& app) { app.help_open = true; }},
      {"alert log", [](App& app) { app.alert_log_open = true; }},
      {"feed overlay", [](App& app) { app.feed_open = true; }},
      {"detail", [](App& app) { open_detail(app, "A"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    test::make_busy(app);
    c.open(app);
    const std::string search = app.pane().search;
    EXPECT_FALSE(handle_key(char_key(U't'), app, test::screen_with_page(20), kT0));
    EXPECT_FALSE(handle_key(char_key(U'T'), app, test::screen_with_page(20), kT0));
    EXPECT_EQ(app.look, Look{});
    if (app.pane().search_mode) {
      EXPECT_EQ(app.pane().search, search + "tT");
    }
    if (app.pane().scan_mode) {
      EXPECT_EQ(app.pane().scan_text, "tT");
    }
  }
}

}  // namespace look_keys_test
}  // namespace tickerloom
