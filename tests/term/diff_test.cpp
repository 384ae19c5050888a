/*
 * Pins down the exact bytes that turn one terminal frame into the next. Table cases build an old
 * and a new buffer, run them through the diff and compare the whole output string, so a redundant
 * cursor move or style change fails even if the screen would look right. The output assumes a
 * terminal in default style at the start and returns it to default at the end. Two shorter tests
 * cover the full write, which has no old frame to compare with, and the appending form, which must
 * keep what the string already holds.
 */
#include "term/diff.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace diff_test {

using term::Buffer;
using term::Rect;
using term::Style;
namespace colors = term::colors;

// The frames are given as functions, so a case's buffers are built only when the loop reaches it,
// under that case's trace.
struct Case {
  const char* name;
  std::function<Buffer()> prev;
  std::function<Buffer()> next;
  std::string bytes;
};

Buffer blank(std::uint16_t width, std::uint16_t height) { return Buffer::empty(Rect{0, 0, width, height}); }

// blank buffer with text drawn at (x, y) in style.
Buffer drawn(std::uint16_t width, std::uint16_t height, std::uint16_t x, std::uint16_t y, const char* text,
             Style style = Style()) {
  // Cells outside the text stay blank, so a diff against blank() of the same size touches only the
  // cells of the text.
  Buffer buf = blank(width, height);
  buf.set_string(x, y, text, style);
  return buf;
}

const char* const kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
// The same family with the children the other way round: equal to kFamily but for its last bytes.
const char* const kFamilySwapped = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA6\xE2\x80\x8D\xF0\x9F\x91\xA7";
const char* const kCouple = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x91\xA8";

TEST(Diff, WritesExactlyTheChangedCells) {
  // Moves are row first and one-based, while set_string takes x before y from zero. In "a gap
  // needs a second move", writing a leaves the cursor at column 2, but b belongs in column 3,
  // hence the second move. Literals such as "\xAD" "b" are split because a hex escape would
  // otherwise take the b as another digit.
  const Case cases[] = {
      {"unchanged frame writes nothing", [] { return Buffer::with_lines({"ab", "cd"}); },
       [] { return Buffer::with_lines({"ab", "cd"}); }, ""},
      {"one cell, 1-based position", [] { return blank(3, 2); }, [] { return drawn(3, 2, 1, 1, "x"); },
       "\x1b[2;2Hx"},
      {"adjacent cells need one move", [] { return blank(4, 1); }, [] { return drawn(4, 1, 1, 0, "ab"); },
       "\x1b[1;2Hab"},
      {"a gap needs a second move", [] { return Buffer::with_lines({"...."}); },
       [] { return Buffer::with_lines({"a.b."}); }, "\x1b[1;1Ha\x1b[1;3Hb"},
      {"the next row always needs a move", [] { return blank(2, 2); },
       [] { return Buffer::with_lines({"ab", "cd"}); }, "\x1b[1;1Hab\x1b[2;1Hcd"},
      {"cleared cell is written as a blank", [] { return Buffer::with_lines({"ab"}); },
       [] { return Buffer::with_lines({"a "}); }, "\x1b[1;2H "},
      {"style change, then back to default", [] { return blank(3, 1); },
       [] {
         // Red covers only the first two cells. The style is written once before a, and its
         // leading 0 clears earlier attributes; c brings the default back, so no further reset
         // follows at the end.
         Buffer b = Buffer::with_lines({"abc"});
         b.set_style(Rect{0, 0, 2, 1}, Style().fg(colors::red));
         return b;
       },
       "\x1b[1;1H\x1b[0;38;5;1mab\x1b[0mc"},
      {"style left set is reset at the end", [] { return blank(1, 1); },
       [] { return drawn(1, 1, 0, 0, "x", Style().fg(colors::white).bg(colors::black).bold().underlined()); },
       "\x1b[1;1H\x1b[0;1;4;38;5;15;48;5;0mx\x1b[0m"},
      {"style carried across a move is not repeated", [] { return blank(3, 1); },
       [] {
         // The cell between a and b is unchanged and skipped. A cursor move does not alter the
         // style, so reverse video is set once and reset once.
         Buffer b = blank(3, 1);
         b.set_string(0, 0, "a", Style().reversed());
         b.set_string(2, 0, "b", Style().reversed());
         return b;
       },
       "\x1b[1;1H\x1b[0;7ma\x1b[1;3Hb\x1b[0m"},
      {"only the style changed", [] { return Buffer::with_lines({"a"}); },
       [] { return drawn(1, 1, 0, 0, "a", Style().bold()); }, "\x1b[1;1H\x1b[0;1ma\x1b[0m"},
      {"24-bit background", [] { return blank(2, 1); },
       [] {
         // The cells hold blanks before and after, so the background alone makes them count as
         // changed, and they are written as two spaces.
         Buffer b = blank(2, 1);
         b.set_style(Rect{0, 0, 2, 1}, Style().bg(term::Color::rgb(20, 20, 28)));
         return b;
       },
       "\x1b[1;1H\x1b[0;48;2;20;20;28m  \x1b[0m"},
      {"24-bit foreground", [] { return blank(1, 1); },
       [] { return drawn(1, 1, 0, 0, "x", Style().fg(term::Color::rgb(1, 2, 3))); },
       "\x1b[1;1H\x1b[0;38;2;1;2;3mx\x1b[0m"},
      {"wide character advances the cursor by two", [] { return blank(4, 1); },
       [] { return drawn(4, 1, 0, 0, "\xE4\xB8\xAD" "b"); }, "\x1b[1;1H\xE4\xB8\xAD" "b"},
      {"narrow over a wide character writes both cells", [] { return Buffer::with_lines({"\xE4\xB8\xAD" "b"}); },
       [] { return Buffer::with_lines({"xyb"}); }, "\x1b[1;1Hxy"},
      {"wide over narrow cells writes it once", [] { return Buffer::with_lines({"abc"}); },
       [] { return Buffer::with_lines({"a\xE4\xB8\xAD"}); }, "\x1b[1;2H\xE4\xB8\xAD"},
      {"wide character shifted by one", [] { return Buffer::with_lines({"\xE4\xB8\xAD "}); },
       [] { return Buffer::with_lines({" \xE4\xB8\xAD"}); }, "\x1b[1;1H \xE4\xB8\xAD"},
      // A family emoji (25 bytes) and a couple with a heart (20): long clusters are written
      // whole, and equal ones compare equal.
      {"a long cluster is written whole", [] { return blank(3, 1); },
       [] { return drawn(3, 1, 0, 0, kFamily); }, std::string("\x1b[1;1H") + kFamily},
      {"an unchanged long cluster is not written again", [] { return drawn(3, 1, 0, 0, kFamily); },
       [] { return drawn(3, 1, 0, 0, kFamily); }, ""},
      {"one long cluster over another", [] { return drawn(3, 1, 0, 0, kFamily); },
       [] { return drawn(3, 1, 0, 0, kCouple); }, std::string("\x1b[1;1H") + kCouple},
      {"long clusters that differ only at their end", [] { return drawn(3, 1, 0, 0, kFamily); },
       [] { return drawn(3, 1, 0, 0, kFamilySwapped); }, std::string("\x1b[1;1H") + kFamilySwapped},
      {"only the changed row of many", [] { return Buffer::with_lines({"ab", "cd", "ef"}); },
       [] { return Buffer::with_lines({"ab", "cx", "ef"}); }, "\x1b[2;2Hx"},
      {"area away from the origin uses absolute positions", [] { return Buffer::empty(Rect{10, 4, 2, 1}); },
       [] {
         // Both the buffer and set_string use screen coordinates: x 11, y 4 becomes row 5, column
         // 12, not an offset inside the area.
         Buffer b = Buffer::empty(Rect{10, 4, 2, 1});
         b.set_string(11, 4, "z");
         return b;
       },
       "\x1b[5;12Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(term::diff(c.prev(), c.next()), c.bytes);
  }
}

TEST(Diff, FullWriteCoversEveryCell) {
  Buffer next = Buffer::with_lines({"a ", "\xE4\xB8\xAD"});
  next.set_style(Rect{1, 0, 1, 1}, Style().bg(colors::cyan));
  std::string out = "prefix";
  term::append_full(next, out);
  // The blank cell is written too. On the second row the move comes before the reset, since a
  // style is switched only when a cell needs it; the wide character is then already in default
  // style and nothing trails it.
  EXPECT_EQ(out, "prefix\x1b[1;1Ha\x1b[0;48;5;6m \x1b[2;1H\x1b[0m\xE4\xB8\xAD");
}

TEST(Diff, AppendsToWhatIsThere) {
  std::string out = "x";
  term::append_diff(blank(1, 1), Buffer::with_lines({"a"}), out);
  EXPECT_EQ(out, "x\x1b[1;1Ha");
}

}  // namespace
