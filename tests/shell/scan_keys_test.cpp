// The scan prompt's keys: typing, Enter on a wrong and a right text, Esc, recall, and every
// other key standing for itself while the scan is typed.
#include <gtest/gtest.h>

#include <string>

#include "shell/keys.hpp"
#include "state/views.hpp"
#include "support/key_screen.hpp"
#include "support/app_rows.hpp"
#include "support/row_syms.hpp"

namespace tickerloom {
namespace {

using term::char_key;
using term::code_key;
using term::KeyCode;

class ScanKeys : public ::testing::Test {
 protected:
  ScanKeys() : app(50) {}
  void SetUp() override {
    for (int i = 1; i <= 4; ++i) {
      SymbolRow r;
      r.sym = "S" + std::to_string(i);
      r.last = i;
      r.vol = 100 * i;
      test::add_row(app.symbols, r);
    }
  }
  void type(std::u32string_view text) {
    for (char32_t c : text) EXPECT_FALSE(handle_key(char_key(c), app, test::screen_with_page(10)));
  }
  void press(KeyCode code) { EXPECT_FALSE(handle_key(code_key(code), app, test::screen_with_page(10))); }
  // Opens the prompt, types text and presses Enter.
  void apply(std::u32string_view text) {
    type(U"f");
    type(text);
    press(KeyCode::Enter);
  }
  std::vector<std::string> shown() { return test::syms(get_rows(app, app.pane())); }
  App app;
};

TEST_F(ScanKeys, EnterOnAWrongTextKeepsThePromptAndAppliesNothing) {
  apply(U"last>2");
  ASSERT_EQ(shown(), (std::vector<std::string>{"S4", "S3"}));
  type(U"f");
  EXPECT_TRUE(app.pane().scan_mode);
  EXPECT_EQ(app.pane().scan_text, "");
  type(U"flot<20MM");
  EXPECT_FALSE(app.pane().scan_error.has_value());  // nothing is judged before Enter
  press(KeyCode::Enter);
  EXPECT_TRUE(app.pane().scan_mode);
  EXPECT_EQ(app.pane().scan_error, "unknown field \"flot\"");
  EXPECT_EQ(app.pane().scan->text, "last>2");  // the scan in force stays
  // Correcting the text clears the error at the first edit; Enter then applies it.
  for (int i = 0; i < 9; ++i) press(KeyCode::Backspace);
  EXPECT_FALSE(app.pane().scan_error.has_value());
  EXPECT_EQ(app.pane().scan_text, "");
  type(U"last<=2");
  press(KeyCode::Enter);
  EXPECT_FALSE(app.pane().scan_mode);
  EXPECT_FALSE(app.pane().scan_error.has_value());
  EXPECT_EQ(shown(), (std::vector<std::string>{"S2", "S1"}));
}

TEST_F(ScanKeys, EscKeepsTheScanAndEmptyEnterClearsIt) {
  apply(U"vol>=300");
  type(U"f");
  type(U"vol<100");
  press(KeyCode::Esc);
  EXPECT_FALSE(app.pane().scan_mode);
  EXPECT_EQ(app.pane().scan->text, "vol>=300");
  EXPECT_EQ(shown(), (std::vector<std::string>{"S4", "S3"}));
  // Esc in normal mode clears the search, not the scan.
  press(KeyCode::Esc);
  EXPECT_TRUE(app.pane().scan.has_value());
  apply(U"");
  EXPECT_FALSE(app.pane().scan.has_value());
  EXPECT_EQ(shown().size(), 4u);
  // An empty scan is not remembered for recall.
  EXPECT_EQ(app.scan_history, (std::vector<std::string>{"vol>=300"}));
}

TEST_F(ScanKeys, UpAndDownRecallAppliedScansNewestFirst) {
  apply(U"vol>100");
  apply(U"vol>200");
  apply(U"vol>300");
  apply(U"vol>100");  // applied again: moves to the front, once
  ASSERT_EQ(app.scan_history, (std::vector<std::string>{"vol>100", "vol>300", "vol>200"}));
  type(U"f");
  const struct {
    KeyCode key;
    const char* text;
  } steps[] = {{KeyCode::Up, "vol>100"},  {KeyCode::Up, "vol>300"},   {KeyCode::Up, "vol>200"},
               {KeyCode::Up, "vol>200"},  {KeyCode::Down, "vol>300"}, {KeyCode::Down, "vol>100"},
               {KeyCode::Down, ""},       {KeyCode::Down, ""}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    press(step.key);
    EXPECT_EQ(app.pane().scan_text, step.text);
  }
  press(KeyCode::Up);
  press(KeyCode::Up);
  press(KeyCode::Enter);
  EXPECT_EQ(app.pane().scan->text, "vol>300");
  EXPECT_EQ(shown(), (std::vector<std::string>{"S4"}));
  // A text typed after a recall is edited from the recalled text.
  type(U"f");
  press(KeyCode::Up);
  press(KeyCode::Backspace);
  type(U"2");
  EXPECT_EQ(app.pane().scan_text, "vol>302");
}

TEST_F(ScanKeys, OtherKeysStandForThemselvesOrDoNothingWhileTyping) {
  type(U"f");
  // Keys that act in normal mode: quit, views, freeze, sort, alerts, help, search, the log.
  type(U"q2 sSa?/!i0f");
  EXPECT_EQ(app.pane().scan_text, "q2 sSa?/!i0f");
  for (KeyCode code : {KeyCode::PageDown, KeyCode::PageUp, KeyCode::Tab}) press(code);
  EXPECT_FALSE(handle_key(term::KeyEvent{KeyCode::Char, U'c', 0, term::kControl}, app, test::screen_with_page(10)));
  EXPECT_TRUE(app.pane().scan_mode);
  EXPECT_EQ(app.pane().tab, 0u);
  EXPECT_FALSE(app.pane().frozen.has_value());
  EXPECT_FALSE(app.alerts_on);
  EXPECT_FALSE(app.help_open || app.pane().search_mode || app.alert_log_open || app.feed_open);
  EXPECT_EQ(app.pane().sorts[0].column, SortColumn::None);
  EXPECT_EQ(app.pane().scroll, 0u);
}

}  // namespace
}  // namespace tickerloom
