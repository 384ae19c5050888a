// The help overlay's keys: ? opens it from normal mode only; while it is open only ?, Esc
// and q act, they close it, and none of them quits.

#include <gtest/gtest.h>

#include "shell/keys.hpp"
#include "term/event.hpp"

namespace tickerloom {
namespace help_keys_test {

using term::char_key;
using term::code_key;
using term::KeyCode;
using term::KeyEvent;

TEST(HelpKeys, QuestionMarkOpensInNormalModeAndIsTypedWhileSearching) {
  App app(50);
  // False means the program goes on; opening the help must not be taken for a request to quit.
  EXPECT_FALSE(handle_key(char_key(U'?'), app, 20));
  EXPECT_TRUE(app.help_open);

  App searching(50);
  searching.search_mode = true;
  // Text is already present so that the result shows ? being appended to it, giving "ab?", and not
  // starting a new search.
  searching.search = "ab";
  EXPECT_FALSE(handle_key(char_key(U'?'), searching, 20));
  EXPECT_FALSE(searching.help_open);
  EXPECT_EQ(searching.search, "ab?");
}

TEST(HelpKeys, EachClosingKeyClosesWithoutQuitting) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"?", char_key(U'?')},
      {"Esc", code_key(KeyCode::Esc)},
      {"q", char_key(U'q')},
      {"alt-q", char_key(U'q', term::kAlt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    // Set directly, so the ? case checks closing alone and does not depend on the opening key
    // working.
    app.help_open = true;
    app.search = "keep";  // Esc closes the help only; the search stays
    app.scroll = 4;
    EXPECT_FALSE(handle_key(c.key, app, 20));
    EXPECT_FALSE(app.help_open);
    EXPECT_EQ(app.search, "keep");
    EXPECT_EQ(app.scroll, 4u);
  }
}

TEST(HelpKeys, EveryOtherKeyIsInertWhileOpen) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"3", char_key(U'3')},          {"9", char_key(U'9')},
      {"/", char_key(U'/')},          {"j", char_key(U'j')},
      {"k", char_key(U'k')},          {"Down", code_key(KeyCode::Down)},
      {"Up", code_key(KeyCode::Up)},  {"PageDown", code_key(KeyCode::PageDown)},
      {"PageUp", code_key(KeyCode::PageUp)}, {"Enter", code_key(KeyCode::Enter)},
      {"Backspace", code_key(KeyCode::Backspace)}, {"ctrl-c", char_key(U'c', term::kControl)},
      {"Q", char_key(U'Q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    SymbolRow row;
    row.sym = "A";
    row.last = 1;
    for (char s : std::string("ABCDEFGH")) {
      // One row is reused with a new symbol each round; emplace stores a copy, so the map ends up
      // with eight separate entries.
      row.sym = std::string(1, s);
      app.symbols.emplace(row.sym, row);
    }
    app.help_open = true;
    // No row has a change, so this view is empty and a Down or j that got through would pull
    // scroll 2 back to 0. The digit keys would change the tab, and / would clear the search.
    app.tab = 1;
    app.scroll = 2;
    app.search = "x";
    // ctrl-c must return false here although it quits in normal mode. Q is in the table because
    // only the lower-case letter closes the help.
    EXPECT_FALSE(handle_key(c.key, app, 3));
    EXPECT_TRUE(app.help_open);
    EXPECT_EQ(app.tab, 1u);
    EXPECT_EQ(app.scroll, 2u);
    EXPECT_EQ(app.search, "x");
    EXPECT_FALSE(app.search_mode);
  }
}

}  // namespace
}  // namespace tickerloom
