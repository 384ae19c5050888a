// The terminal's answers to the start-up queries: the background's luminance picks the light
// theme unless the user chose one; the first cursor report tells whether lines are drawn two
// cells wide.

#include "shell/terminal_answers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tickerloom {
namespace terminal_answers_test {

using term::BackgroundColorEvent;
using term::CursorPositionEvent;

// A colour from 8-bit channels, as the 2-digit answers give them.
BackgroundColorEvent rgb8(unsigned r, unsigned g, unsigned b) {
  // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0xbc becomes
  // 0xbcbc and 255 becomes 65535, exactly full scale. A shift by 8 would leave white at 65280,
  // short of luminance 1.
  return BackgroundColorEvent{static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
                              static_cast<std::uint16_t>(b * 257)};
}

TEST(TerminalAnswers, LuminanceWeighsLinearisedChannels) {
  struct Case {
    const char* name;
    BackgroundColorEvent colour;
    double luminance;
  };
  // Red, green and blue each isolate one weight, and white shows that the three sum to 1. Mid grey
  // is 128/255 = 0.502, which the sRGB curve takes to ((0.502 + 0.055) / 1.055)^2.4, about 0.216.
  // The value 10/255 = 0.039 lies below the curve's 0.04045 threshold, where a channel is just
  // divided by 12.92.
  const Case cases[] = {
      {"black", rgb8(0, 0, 0), 0.0},
      {"white", rgb8(255, 255, 255), 1.0},
      {"red", rgb8(255, 0, 0), 0.2126},
      {"green", rgb8(0, 255, 0), 0.7152},
      {"blue", rgb8(0, 0, 255), 0.0722},
      {"mid grey is dark once linearised", rgb8(128, 128, 128), 0.2158605},
      {"darkest channels are linear", rgb8(10, 10, 10), (10 / 255.0) / 12.92},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(relative_luminance(c.colour), c.luminance, 1e-6);
  }
}

TEST(TerminalAnswers, BackgroundPicksTheTheme) {
  struct Case {
    const char* name;
    BackgroundColorEvent colour;
    Theme expected;
  };
  // The two greys are neighbouring 8-bit values on either side of the limit: #bcbcbc has a
  // luminance of about 0.503, #bbbbbb about 0.497. Green alone weighs 0.7152 and so counts as
  // light.
  const Case cases[] = {
      {"xterm's white", rgb8(255, 255, 255), Theme::Light},
      {"solarized light", rgb8(0xfd, 0xf6, 0xe3), Theme::Light},
      {"just above one half (#bcbcbc)", rgb8(0xbc, 0xbc, 0xbc), Theme::Light},
      {"just below one half (#bbbbbb)", rgb8(0xbb, 0xbb, 0xbb), Theme::Dark},
      {"pure green is light", rgb8(0, 255, 0), Theme::Light},
      {"black", rgb8(0, 0, 0), Theme::Dark},
      {"solarized dark", rgb8(0x00, 0x2b, 0x36), Theme::Dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Look look;
    TerminalAnswers answers(true);
    answers.apply(c.colour, look);
    EXPECT_EQ(look.theme, c.expected);
    // A colour answer has no say in how lines are drawn.
    EXPECT_FALSE(look.ascii_lines);
  }
}

TEST(TerminalAnswers, AChosenThemeStays) {
  for (const Theme chosen : {Theme::Dark, Theme::Plain, Theme::ColourBlind}) {
    SCOPED_TRACE(static_cast<int>(chosen));
    Look look;
    look.theme = chosen;
    // The flag is what holds the theme: without it the white answer below would replace the theme,
    // as the automatic look at the end shows.
    look.theme_chosen = true;
    TerminalAnswers answers(true);
    answers.apply(rgb8(255, 255, 255), look);
    answers.apply(rgb8(0, 0, 0), look);
    EXPECT_EQ(look.theme, chosen);
  }
  Look automatic;
  TerminalAnswers answers(true);
  answers.apply(rgb8(255, 255, 255), automatic);
  answers.apply(rgb8(0, 0, 0), automatic);
  EXPECT_EQ(automatic.theme, Theme::Dark) << "an answer not chosen by the user follows the latest";
}

TEST(TerminalAnswers, FirstCursorReportTellsTheLineWidth) {
  struct Case {
    const char* name;
    bool asked;
    std::vector<CursorPositionEvent> reports;
    bool ascii_lines;
    int repaints;  // answers that made the screen be written afresh
  };
  // Each report is a row and a column. Row 2 is the one awaited: a line character one cell wide
  // leaves the cursor in column 2, a wide one in column 3. The first report from that row uses up
  // the question, while one from row 7 leaves it open.
  const Case cases[] = {
      {"one cell: column 2", true, {{2, 2}}, false, 0},
      {"two cells: column 3", true, {{2, 3}}, true, 1},
      {"a later report answers nobody", true, {{2, 2}, {2, 3}}, false, 0},
      {"wide, then a later narrow one", true, {{2, 3}, {2, 2}}, true, 1},
      {"not asked", false, {{2, 3}}, false, 0},
      {"a report from another row is not ours", true, {{7, 3}}, false, 0},
      {"ours after a stray one from another row", true, {{7, 2}, {2, 3}}, true, 1},
      {"a column that means neither", true, {{2, 5}}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Look look;
    TerminalAnswers answers(c.asked);
    int repaints = 0;
    for (const auto& report : c.reports) repaints += answers.apply(report, look) ? 1 : 0;
    EXPECT_EQ(look.ascii_lines, c.ascii_lines);
    EXPECT_EQ(repaints, c.repaints);
    EXPECT_EQ(look.theme, Theme::Dark);
  }
}

TEST(TerminalAnswers, OnlyAnswersAreAnswers) {
  EXPECT_TRUE(is_terminal_answer(BackgroundColorEvent{}));
  EXPECT_TRUE(is_terminal_answer(CursorPositionEvent{2, 2}));
  EXPECT_FALSE(is_terminal_answer(term::char_key('q')));
  EXPECT_FALSE(is_terminal_answer(term::FocusEvent{true}));
  EXPECT_FALSE(is_terminal_answer(term::ResizeEvent{80, 24}));
}

}  // namespace terminal_answers_test
}  // namespace tickerloom
