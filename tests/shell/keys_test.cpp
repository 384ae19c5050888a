/*
 * Sends single key events through handle_key and checks what they leave in the current pane of an
 * App: tab, scroll, search text and search mode. The result of handle_key says whether the program
 * should quit. A test fills the App with rows where scroll limits matter, sets the pane by hand,
 * then passes the page size in through a test screen. The meaning of a key depends on search_mode,
 * so the first tests stay in normal mode and the later ones type into the search.
 */
#include "shell/keys.hpp"

#include <gtest/gtest.h>

#include <string>

#include "state/views.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"

namespace tickerloom {
namespace keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;

// With 100 rows and a page of 24 the scroll limit is 100 - 24 = 76, the offset at which the last
// row sits on the bottom line.
TEST(HandleKey, PagingStopsWhereTheLastPageIsFull) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 100);
  const std::size_t page = 24;
  // The fourth press would reach 72 + 24 = 96 and is cut to 76; the fifth shows that paging at the
  // limit stays there.
  for (std::size_t expected : {24u, 48u, 72u, 76u, 76u}) {
    EXPECT_FALSE(handle_key(code_key(KeyCode::PageDown), app, test::screen_with_page(page)));
    EXPECT_EQ(app.pane().scroll, expected);
  }
  // One below the limit, so a single Down lands exactly on 76 and the following j has nowhere left
  // to go.
  app.pane().scroll = 75;
  handle_key(code_key(KeyCode::Down), app, test::screen_with_page(page));
  EXPECT_EQ(app.pane().scroll, 76u);
  handle_key(char_key(U'j'), app, test::screen_with_page(page));
  EXPECT_EQ(app.pane().scroll, 76u);
  // 10 is less than a page. The offset is unsigned, so going up has to stop at 0 instead of
  // wrapping to a huge value.
  app.pane().scroll = 10;
  handle_key(code_key(KeyCode::PageUp), app, test::screen_with_page(page));
  EXPECT_EQ(app.pane().scroll, 0u);
  handle_key(code_key(KeyCode::Up), app, test::screen_with_page(page));
  EXPECT_EQ(app.pane().scroll, 0u);
  app.pane().scroll = 5;
  handle_key(char_key(U'k'), app, test::screen_with_page(page));
  EXPECT_EQ(app.pane().scroll, 4u);
}

// The limit comes from the rows of the view as it stands at each key press, so a new filter, tab
// or page size takes effect on the next key.
TEST(HandleKey, DownClampsBackToTheLimitAndFollowsTheCurrentView) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 10);
  // The scroll is put back to 30 for each key, so each of the three must do the clamping by
  // itself.
  for (auto key : {code_key(KeyCode::Down), code_key(KeyCode::PageDown), char_key(U'j')}) {
    app.pane().scroll = 30;  // beyond the limit, e.g. after the view shrank
    handle_key(key, app, test::screen_with_page(24));
    EXPECT_EQ(app.pane().scroll, 0u);  // all rows fit on one page
  }
  // 10 rows less a page of 4 give a limit of 6, so Down moves the offset backwards from 30 to 6.
  app.pane().scroll = 30;
  handle_key(code_key(KeyCode::Down), app, test::screen_with_page(4));
  EXPECT_EQ(app.pane().scroll, 6u);
  // One matching row and a page of 0 give the limit 1 - 0 = 1: the first Down goes from 0 to 1 and
  // the second stays.
  app.pane().search = "S1";  // only "S1" matches now
  app.pane().scroll = 0;
  handle_key(code_key(KeyCode::Down), app, test::screen_with_page(0));
  EXPECT_EQ(app.pane().scroll, 1u);
  handle_key(code_key(KeyCode::Down), app, test::screen_with_page(0));
  EXPECT_EQ(app.pane().scroll, 1u);  // page size 0: the limit is total_rows
  app.pane().scroll = 1;
  handle_key(code_key(KeyCode::PageDown), app, test::screen_with_page(0));
  handle_key(code_key(KeyCode::PageUp), app, test::screen_with_page(0));
  EXPECT_EQ(app.pane().scroll, 1u);  // page size 0 leaves scroll alone
  // An empty view has the limit 0 whatever the page size, so the subtraction must not go below
  // zero and Down brings 12 back to 0.
  app.pane().scroll = 12;
  app.pane().search.clear();
  app.pane().tab = 1;  // "2:Gainers" holds no rows here
  handle_key(code_key(KeyCode::Down), app, test::screen_with_page(24));
  EXPECT_EQ(app.pane().scroll, 0u);
}

// Each case starts from tab 3, scroll 5 and search "ab", values that differ from a fresh pane, so
// both an unwanted reset and a missing one show up.
TEST(HandleKey, NormalModeKeys) {
  struct Case {
    const char* name;
    term::KeyEvent key;
    // The expected return value of handle_key.
    bool quits;
    std::size_t tab;      // expected tab (starts at 3)
    std::size_t scroll;   // expected scroll (starts at 5)
    const char* search;   // expected search (starts "ab")
    bool search_mode;
  };
  // Digits 1 to 9 are one more than the tab index, so 5 gives tab 4, and choosing a view also
  // takes the scroll to 0. Alt makes no difference to 2 or q, while c acts only with Control.
  // Letters are case-sensitive: Q, J and K are not q, j and k.
  const Case cases[] = {
      {"1 selects the first view", char_key(U'1'), false, 0, 0, "ab", false},
      {"9 selects after-hours", char_key(U'9'), false, 8, 0, "ab", false},
      {"digits keep the search", char_key(U'5'), false, 4, 0, "ab", false},
      {"alt-2 is still 2", char_key(U'2', term::kAlt), false, 1, 0, "ab", false},
      {"0 does nothing", char_key(U'0'), false, 3, 5, "ab", false},
      {"/ starts a new search", char_key(U'/'), false, 3, 0, "", true},
      {"Esc clears the search", code_key(KeyCode::Esc), false, 3, 0, "", false},
      {"q quits", char_key(U'q'), true, 3, 5, "ab", false},
      {"alt-q quits", char_key(U'q', term::kAlt), true, 3, 5, "ab", false},
      {"ctrl-q quits", char_key(U'q', term::kControl), true, 3, 5, "ab", false},
      {"ctrl-c quits", char_key(U'c', term::kControl), true, 3, 5, "ab", false},
      {"c alone does nothing", char_key(U'c'), false, 3, 5, "ab", false},
      {"alt-c does nothing", char_key(U'c', term::kAlt), false, 3, 5, "ab", false},
      {"Q is another character", char_key(U'Q'), false, 3, 5, "ab", false},
      {"J is another character", char_key(U'J'), false, 3, 5, "ab", false},
      {"K is another character", char_key(U'K'), false, 3, 5, "ab", false},
      {"Enter does nothing", code_key(KeyCode::Enter), false, 3, 5, "ab", false},
      {"Backspace does nothing", code_key(KeyCode::Backspace), false, 3, 5, "ab", false},
      {"Left does nothing", code_key(KeyCode::Left), false, 3, 5, "ab", false},
      {"Home does nothing", code_key(KeyCode::Home), false, 3, 5, "ab", false},
      {"Tab does nothing", code_key(KeyCode::Tab), false, 3, 5, "ab", false},
      {"Delete does nothing", code_key(KeyCode::Delete), false, 3, 5, "ab", false},
      {"a function key does nothing", code_key(KeyCode::F), false, 3, 5, "ab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new App for each case keeps one key's changes out of the next case.
    App app(1000);
    test::add_numbered_rows(app.symbols, 100);
    app.pane().tab = 3;
    app.pane().scroll = 5;
    app.pane().search = "ab";
    EXPECT_EQ(handle_key(c.key, app, test::screen_with_page(24)), c.quits);
    EXPECT_EQ(app.pane().tab, c.tab);
    EXPECT_EQ(app.pane().scroll, c.scroll);
    EXPECT_EQ(app.pane().search, c.search);
    EXPECT_EQ(app.pane().search_mode, c.search_mode);
  }
}

// While a search is typed, characters that are commands in normal mode become text, and so none of
// them quits.
TEST(HandleKey, SearchModeTypesEveryCharacterAndQuitsNever) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 100);
  app.pane().tab = 2;
  // Entering through the slash key also empties the search, so the text checked below holds just
  // the characters typed in the loop.
  handle_key(char_key(U'/'), app, test::screen_with_page(24));
  ASSERT_TRUE(app.pane().search_mode);
  // In normal mode q and ctrl-c would quit, 1 would select the first view and the slash would
  // restart the search. Control is dropped here: ctrl-c adds a plain "c".
  for (auto key : {char_key(U'q'), char_key(U'1'), char_key(U'c', term::kControl), char_key(U'/'),
                   char_key(U'\u00E9'), char_key(U'\u20AC'), char_key(U'\U0001F600')}) {
    // Set before each key, because each typed character must take the scroll back to 0 by itself.
    app.pane().scroll = 9;
    EXPECT_FALSE(handle_key(key, app, test::screen_with_page(24)));
    EXPECT_EQ(app.pane().scroll, 0u);
  }
  EXPECT_EQ(app.pane().search, "q1c/\u00E9\u20AC\U0001F600");
  // Still 2, so the typed 1 did not select a view.
  EXPECT_EQ(app.pane().tab, 2u);
  EXPECT_TRUE(app.pane().search_mode);
  // Up would give 8 in normal mode; here the 9 must survive.
  for (auto key : {code_key(KeyCode::Up), code_key(KeyCode::PageDown), code_key(KeyCode::Left)}) {
    app.pane().scroll = 9;
    EXPECT_FALSE(handle_key(key, app, test::screen_with_page(24)));
    EXPECT_EQ(app.pane().scroll, 9u);  // keys outside the table do nothing while typing
  }
}

// The search is held as UTF-8 bytes, so Backspace must drop all the bytes of the last character;
// removing one byte would leave a broken sequence.
TEST(HandleKey, BackspaceRemovesWholeCharacters) {
  App app(50);
  app.pane().search_mode = true;
  app.pane().search = "a\u00E9\u20AC\U0001F600";  // 1-, 2-, 3- and 4-byte characters
  // Five presses for four characters: the length goes from 10 bytes to 6, 3, 1 and 0, and the last
  // press finds nothing to remove.
  const char* after[] = {"a\u00E9\u20AC", "a\u00E9", "a", "", ""};
  for (const char* expected : after) {
    app.pane().scroll = 3;
    EXPECT_FALSE(handle_key(code_key(KeyCode::Backspace), app, test::screen_with_page(24)));
    EXPECT_EQ(app.pane().search, expected);
    EXPECT_EQ(app.pane().scroll, 0u);  // also when the search was already empty
    EXPECT_TRUE(app.pane().search_mode);
  }
}

// Enter and Esc both end typing, but Enter keeps the text and Esc drops it.
TEST(HandleKey, SearchModeTransitions) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 3);
  app.pane().search = "old";
  handle_key(char_key(U'/'), app, test::screen_with_page(24));
  EXPECT_EQ(app.pane().search, "");
  for (char32_t c : {U'a', U'b', U'c'}) handle_key(char_key(c), app, test::screen_with_page(24));
  // Typing has just reset the scroll, so a value other than 0 is needed to show that Enter leaves
  // it alone.
  app.pane().scroll = 2;
  handle_key(code_key(KeyCode::Enter), app, test::screen_with_page(24));
  EXPECT_FALSE(app.pane().search_mode);
  EXPECT_EQ(app.pane().search, "abc");  // stays in force as a filter
  EXPECT_EQ(app.pane().scroll, 2u);
  // This Esc arrives in normal mode, after Enter, and clears the filter that was kept.
  handle_key(code_key(KeyCode::Esc), app, test::screen_with_page(24));
  EXPECT_EQ(app.pane().search, "");
  EXPECT_EQ(app.pane().scroll, 0u);

  // The second round presses Esc while still typing: one key must both leave the mode and empty
  // the text.
  handle_key(char_key(U'/'), app, test::screen_with_page(24));
  handle_key(char_key(U'x'), app, test::screen_with_page(24));
  handle_key(code_key(KeyCode::Esc), app, test::screen_with_page(24));
  EXPECT_FALSE(app.pane().search_mode);
  EXPECT_EQ(app.pane().search, "");
}

}  // namespace
}  // namespace tickerloom
