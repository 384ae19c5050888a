// The mouse: wheel steps scroll three lines within the Up/Down limits, a left press on a
// tab label selects its view, and nothing else (nor anything while the help is open) acts.

#include "shell/mouse.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ui/tab_bar.hpp"
#include "support/app_rows.hpp"

namespace tickerloom {
namespace mouse_test {

using term::MouseButton;
using term::MouseEvent;
using term::MouseKind;

// A screen as tall as the tests need: the tab bar sits on line 7 (summary 6, box border 1).
constexpr term::Rect kScreen{0, 0, 120, 35};
constexpr std::uint16_t kBarRow = 7;

MouseEvent wheel(MouseKind kind) { return MouseEvent{kind, MouseButton::None, 10, 20, term::kNoModifier}; }

MouseEvent press(MouseButton button, std::uint16_t column, std::uint16_t row, MouseKind kind = MouseKind::Down) {
  return MouseEvent{kind, button, column, row, term::kNoModifier};
}

TEST(Mouse, WheelScrollsThreeLinesWithinTheKeyLimits) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 100);
  // kScreen's table shows 24 lines: the limit is 76.
  struct Step {
    MouseKind kind;
    std::size_t from;
    std::size_t to;
  };
  const Step steps[] = {
      {MouseKind::ScrollDown, 0, 3},  {MouseKind::ScrollDown, 74, 76}, {MouseKind::ScrollDown, 76, 76},
      {MouseKind::ScrollDown, 90, 76},  // beyond the limit (the view shrank): back to it, as Down does
      {MouseKind::ScrollUp, 10, 7},   {MouseKind::ScrollUp, 2, 0},     {MouseKind::ScrollUp, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + (s.kind == MouseKind::ScrollUp ? " up" : " down"));
    app.pane().scroll = s.from;
    handle_mouse(wheel(s.kind), app, kScreen);
    EXPECT_EQ(app.pane().scroll, s.to);
  }

  App few(1000);
  test::add_numbered_rows(few.symbols, 10);  // fits one page: down goes to 0
  few.pane().scroll = 5;
  handle_mouse(wheel(MouseKind::ScrollDown), few, kScreen);
  EXPECT_EQ(few.pane().scroll, 0u);
}

TEST(Mouse, LeftPressOnATabLabelSelectsItsViewAndKeepsTheSearch) {
  App app(1000);
  test::add_numbered_rows(app.symbols, 10);
  app.pane().search = "S";
  app.pane().search_mode = true;
  for (const ui::TabLabel& label : ui::tab_labels(app, app.pane())) {
    SCOPED_TRACE(label.tab);
    for (std::size_t x : {label.begin, label.end - 1}) {
      app.pane().tab = label.tab == 0 ? 1 : 0;
      app.pane().scroll = 5;
      // The bar starts one cell in, after the box's left border.
      handle_mouse(press(MouseButton::Left, static_cast<std::uint16_t>(x + 1), kBarRow), app, kScreen);
      EXPECT_EQ(app.pane().tab, label.tab);
      EXPECT_EQ(app.pane().scroll, 0u);
    }
  }
  EXPECT_EQ(app.pane().search, "S");
  EXPECT_TRUE(app.pane().search_mode);
}

TEST(Mouse, OtherEventsAndEventsUnderTheHelpChangeNothing) {
  const App blank(50);
  const ui::TabLabel third = ui::tab_labels(blank, blank.pane())[2];
  const auto on_third = static_cast<std::uint16_t>(third.begin + 1);
  struct Case {
    const char* name;
    MouseEvent event;
    bool help_open;
  };
  const Case cases[] = {
      {"right press on a tab", press(MouseButton::Right, on_third, kBarRow), false},
      {"middle press on a tab", press(MouseButton::Middle, on_third, kBarRow), false},
      {"left release on a tab", press(MouseButton::Left, on_third, kBarRow, MouseKind::Up), false},
      {"left drag over a tab", press(MouseButton::Left, on_third, kBarRow, MouseKind::Drag), false},
      {"move over a tab", press(MouseButton::None, on_third, kBarRow, MouseKind::Moved), false},
      {"left press on the blank between tabs", press(MouseButton::Left, static_cast<std::uint16_t>(third.end + 1),
                                                      kBarRow), false},
      {"left press a line below the bar", press(MouseButton::Left, on_third, kBarRow + 1), false},
      {"left press on a summary line", press(MouseButton::Left, on_third, 1), false},
      {"wheel left", wheel(MouseKind::ScrollLeft), false},
      {"left press on a tab under the help", press(MouseButton::Left, on_third, kBarRow), true},
      {"wheel down under the help", wheel(MouseKind::ScrollDown), true},
      {"wheel up under the help", wheel(MouseKind::ScrollUp), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(1000);
    test::add_numbered_rows(app.symbols, 100);
    app.help_open = c.help_open;
    app.pane().scroll = 10;
    handle_mouse(c.event, app, kScreen);
    EXPECT_EQ(app.pane().tab, 0u);
    EXPECT_EQ(app.pane().scroll, 10u);
    EXPECT_EQ(app.help_open, c.help_open);
  }
}

}  // namespace
}  // namespace tickerloom
