// ASCII stand-ins: each line character, dot, arrow and block the screen draws becomes one ASCII
// character; everything else, wide characters included, stays as it is, and so do the styles.

#include "term/ascii_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/buffer_assert.hpp"
#include "term/sparkline.hpp"

namespace term {
namespace ascii_lines_test {

TEST(AsciiLines, EachDrawnCharacterHasItsStandIn) {
  const struct {
    std::vector<const char*> symbols;
    char ascii;
  } cases[] = {
      {{"┌", "┐", "└", "┘", "├", "┤", "┬", "┴", "┼"}, '+'},
      {{"─", "–", "—"}, '-'},
      {{"│"}, '|'},
      {{"●", "•", "·"}, '*'},
      {{"▲", "↑"}, '^'},
      {{"▼", "↓"}, 'v'},
      {{"…"}, '.'},
  };
  for (const auto& c : cases) {
    for (const char* symbol : c.symbols) EXPECT_EQ(ascii_form(symbol), c.ascii) << symbol;
  }
}

TEST(AsciiLines, TheSparklinesEightLevelsGoOntoFiveTheFlatMiddleOntoDash) {
  std::string drawn;
  for (const char* block : kSparkBlocks) drawn += ascii_form(block);
  EXPECT_EQ(drawn, "_..--==^");
  // A flat line is drawn at the middle level.
  EXPECT_EQ(ascii_form(sparkline(std::vector<double>{5, 5}, 1)), '-');
}

TEST(AsciiLines, OtherTextKeepsItsForm) {
  // Letters, wide characters, a cut sequence and nothing.
  for (const char* symbol : {"a", " ", "é", "ß", "漢", "👍", "\xE2\x94", ""}) {
    EXPECT_EQ(ascii_form(symbol), '\0') << symbol;
  }
}

TEST(AsciiLines, ReplacesSymbolsOfTheRowsGivenAndKeepsStylesAndWideCharacters) {
  const Style red = Style().fg(Color::indexed(1)).bold();
  Buffer buf = Buffer::with_lines({"┌─────┐", "│▲漢é▼│", "└─────┘"});
  buf.set_style(Rect{1, 1, 5, 1}, red);
  use_ascii_lines(buf, 1, 99);  // the top row stays; rows past the buffer are none

  Buffer expected = Buffer::with_lines({"┌─────┐", "|^漢év|", "+-----+"});
  expected.set_style(Rect{1, 1, 5, 1}, red);
  EXPECT_BUFFER_EQ(expected, buf);
}

}  // namespace ascii_lines_test
}  // namespace term
