#pragma once
// What every overlay's keys share: the key that opens it, Esc, q and Alt+q close it, and none
// of them quits or touches the view underneath.

#include <gtest/gtest.h>

#include "shell/keys.hpp"
#include "state/app.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"
#include "term/event.hpp"

namespace tickerloom::test {

// A key and the name a test's trace gives it.
struct NamedKey {
  const char* name;
  term::KeyEvent key;
};

// Opens the overlay whose flag is is_open with opener on a busy App (make_busy), then closes it
// with opener again, Esc, q and Alt+q in turn: each must close it without quitting and leave
// the search and the scroll as they were.
inline void expect_each_closing_key_closes(const NamedKey& opener, bool ViewState::*is_open) {
  const NamedKey closers[] = {
      opener,
      {"Esc", term::code_key(term::KeyCode::Esc)},
      {"q", term::char_key(U'q')},
      {"alt-q", term::char_key(U'q', term::kAlt)},
  };
  for (const NamedKey& c : closers) {
    SCOPED_TRACE(c.name);
    App app(50);
    make_busy(app);
    EXPECT_FALSE(handle_key(opener.key, app, test::screen_with_page(20)));
    ASSERT_TRUE(app.*is_open);
    EXPECT_FALSE(handle_key(c.key, app, test::screen_with_page(20)));
    EXPECT_FALSE(app.*is_open);
    EXPECT_EQ(app.pane().search, "x") << "a closing key closes the overlay only";
    EXPECT_EQ(app.pane().scroll, 2u);
  }
}

}  // namespace tickerloom::test
