/*
 * Checks the cell buffer that drawing code writes into: how styles are merged, how text is
 * clipped, and how characters two columns wide are kept whole. A typical test draws into one
 * buffer, builds the expected one by simpler steps and compares the two, while details such as a
 * cell's width, colour or attributes are read from the cell directly. Wide and combining
 * characters are spelled as UTF-8 bytes, so column counts in the expectations differ from byte
 * counts.
 */
#include "term/buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/buffer_assert.hpp"

namespace buffer_test {

using term::Attr;
using term::Buffer;
using term::Rect;
using term::Style;
namespace colors = term::colors;

TEST(StylePatch, LaterPatchWinsAndUnnamedPartsStay) {
  const Style base = Style().fg(colors::red).bg(colors::white).bold();
  const Style over = Style().fg(colors::green).remove(Attr::Bold).underlined();
  const Style both = base.patch(over);
  // The white background survives because over does not name it. The removal of bold is part of
  // the merged style and of the comparison, so it can still switch bold off in a cell patched
  // later.
  EXPECT_EQ(both, Style().fg(colors::green).bg(colors::white).remove(Attr::Bold).underlined());
  EXPECT_EQ(base.patch(Style()), base);
  // Adding after removing (and the other way round) leaves only the last word.
  EXPECT_EQ(Style().remove(Attr::Bold).bold(), Style().bold());
  EXPECT_EQ(Style().bold().remove(Attr::Bold), Style().remove(Attr::Bold));
}

TEST(Buffer, SetStringPatchesOnlyNamedParts) {
  Buffer buf = Buffer::empty(Rect{0, 0, 5, 1});
  buf.set_style(Rect{0, 0, 5, 1}, Style().bg(colors::cyan).underlined());
  // The return value is the column after the last one written: 1 + 2 = 3.
  EXPECT_EQ(buf.set_string(1, 0, "ab", Style().fg(colors::red).remove(Attr::Underline)), 3);

  Buffer expected = Buffer::with_lines({" ab  "});
  expected.set_style(Rect{0, 0, 5, 1}, Style().bg(colors::cyan).underlined());
  expected.set_style(Rect{1, 0, 2, 1}, Style().fg(colors::red).remove(Attr::Underline));
  EXPECT_BUFFER_EQ(expected, buf);
  EXPECT_EQ(buf.cell(1, 0).bg, colors::cyan);
  EXPECT_EQ(buf.cell(1, 0).attrs, Attr::None);
}

// The escape byte is shown as U+FFFD and the rest of the sequence stays as ordinary text, so the
// six cells hold a, the replacement, [, 2, J and b.
TEST(Buffer, ControlCharactersNeverReachCells) {
  Buffer buf = Buffer::empty(Rect{0, 0, 6, 1});
  buf.set_string(0, 0, "a\x1b[2Jb");
  EXPECT_BUFFER_EQ(Buffer::with_lines({"a\xEF\xBF\xBD[2Jb"}), buf);
}

TEST(Buffer, SetStringStopsAtLimits) {
  struct Case {
    const char* name;
    Rect area;
    std::uint16_t x;
    std::size_t max_width;
    const char* text;
    std::uint16_t returned;
    const char* expected;
  };
  // returned is the absolute column where the next text would go. For a wide character that does
  // not fit, the free column is blanked and still counted: after abc in four columns the result is
  // 4, and with max width 2 it is 2 and the b behind it is not drawn.
  const Case cases[] = {
      {"cut at the right edge", {0, 0, 4, 1}, 1, 99, "abcdef", 4, ".abc"},
      {"cut at max width", {0, 0, 4, 1}, 0, 2, "abcdef", 2, "ab.."},
      {"max width 0 writes nothing", {0, 0, 4, 1}, 1, 0, "abc", 1, "...."},
      {"short text", {0, 0, 4, 1}, 0, 99, "ab", 2, "ab.."},
      {"wide character fits exactly", {0, 0, 4, 1}, 0, 99, "ab\xE4\xB8\xAD", 4, "ab\xE4\xB8\xAD"},
      {"wide character half past the edge leaves a blank", {0, 0, 4, 1}, 0, 99, "abc\xE4\xB8\xAD", 4, "abc "},
      {"wide character half past max width leaves a blank", {0, 0, 4, 1}, 0, 2, "a\xE4\xB8\xAD" "b", 2, "a .."},
      {"start outside the area", {0, 0, 4, 1}, 4, 99, "ab", 4, "...."},
      {"area not at the origin", {2, 0, 3, 1}, 3, 99, "abc", 5, ".ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::empty(c.area);
    // The dots tell cells that were left alone from cells that were overwritten with a blank.
    buf.set_string(c.area.x, 0, std::string(c.area.width, '.'));
    EXPECT_EQ(buf.set_stringn(c.x, 0, c.text, c.max_width), c.returned);
    Buffer placed = Buffer::empty(c.area);
    placed.set_string(c.area.x, 0, c.expected);
    EXPECT_BUFFER_EQ(placed, buf);
  }
}

TEST(Buffer, RowOutsideTheAreaIsIgnored) {
  Buffer buf = Buffer::empty(Rect{0, 1, 3, 1});
  // Nothing is written, so the column passed in comes back unchanged.
  EXPECT_EQ(buf.set_string(0, 0, "abc"), 0);
  EXPECT_EQ(buf.set_string(0, 2, "abc"), 0);
  EXPECT_BUFFER_EQ(Buffer::empty(Rect{0, 1, 3, 1}), buf);
}

// Overwriting either half of a wide character must not leave the other half behind.
TEST(Buffer, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  struct Case {
    const char* name;
    std::uint16_t x;
    const char* text;
    const char* expected;
  };
  // The row starts with one wide character in columns 0-1 and another in 2-3. A wide character
  // written at column 1 covers 1 and 2, which breaks both, so columns 0 and 3 must turn blank.
  const Case cases[] = {
      {"narrow over the first half", 0, "x", "x \xE6\x96\x87"},
      {"narrow over the second half", 1, "x", " x\xE6\x96\x87"},
      {"wide across two wide characters", 1, "\xE5\xAD\x97", " \xE5\xAD\x97 "},
      {"wide over a whole wide character", 2, "\xE5\xAD\x97", "\xE4\xB8\xAD\xE5\xAD\x97"},
      {"narrow pair over the second character", 2, "xy", "\xE4\xB8\xADxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::with_lines({"\xE4\xB8\xAD\xE6\x96\x87"});  // 中文
    // The columns in the table only make sense if both characters measure two columns, so the test
    // stops here if they do not.
    ASSERT_EQ(buf.area().width, 4);
    buf.set_string(c.x, 0, c.text);
    EXPECT_BUFFER_EQ(Buffer::with_lines({c.expected}), buf);
  }
}

TEST(Buffer, BlankLeftOfABrokenPairKeepsItsStyle) {
  Buffer buf = Buffer::empty(Rect{0, 0, 3, 1});
  buf.set_string(0, 0, "\xE4\xB8\xAD", Style().bg(colors::red));
  // The x is drawn without a style, so column 1 keeps the red background too, just as the blanked
  // column 0 does.
  buf.set_string(1, 0, "x");

  Buffer expected = Buffer::with_lines({" x "});
  expected.set_style(Rect{0, 0, 2, 1}, Style().bg(colors::red));
  EXPECT_BUFFER_EQ(expected, buf);
}

TEST(Buffer, WithLinesPadsShortLines) {
  const Buffer buf = Buffer::with_lines({"ab", "\xE4\xB8\xAD\xE6\x96\x87", ""});
  // The widest row sets the width, measured in columns: the second row is 6 bytes long but 4
  // columns wide.
  EXPECT_EQ(buf.area(), (Rect{0, 0, 4, 3}));
  EXPECT_EQ(buf.cell(2, 0).symbol, " ");
  EXPECT_EQ(buf.cell(0, 1).width, 2);
  EXPECT_TRUE(buf.cell(1, 1).is_continuation());
  EXPECT_EQ(buf.cell(3, 2).symbol, " ");
}

TEST(Buffer, SetStyleIsClippedToTheArea) {
  Buffer buf = Buffer::empty(Rect{1, 1, 2, 2});
  // The two rectangles share just the cell (1, 1), so its neighbours must stay plain.
  buf.set_style(Rect{0, 0, 2, 2}, Style().bold());
  EXPECT_TRUE(term::has(buf.cell(1, 1).attrs, Attr::Bold));
  EXPECT_EQ(buf.cell(2, 1).attrs, Attr::None);
  EXPECT_EQ(buf.cell(1, 2).attrs, Attr::None);
}

TEST(Buffer, PlainTextOverOtherTextKeepsEveryClusterWhole) {
  // Plain ASCII takes a shorter way into the cells than other text; both must break wide
  // characters they overwrite and leave a base letter with the mark that follows it.
  Buffer buf = Buffer::empty(Rect{0, 0, 6, 1});
  buf.set_string(0, 0, "\xE4\xB8\xAD\xE4\xB8\xAD\xC3\xA9");  // two wide characters, then one narrow
  // The text covers columns 1 to 4, with e and its accent together in column 3. Column 0 loses its
  // other half and turns blank, the second wide character is replaced entirely, and column 5 was
  // blank already.
  buf.set_string(1, 0, "ab" "e\xCC\x81" "c");
  const std::vector<std::string> symbols = {" ", "a", "b", "e\xCC\x81", "c", " "};
  for (std::uint16_t x = 0; x < 6; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(buf.cell(x, 0).symbol, symbols[x]);
    EXPECT_EQ(buf.cell(x, 0).width, 1);
  }
  buf.reset();
  EXPECT_BUFFER_EQ(Buffer::empty(Rect{0, 0, 6, 1}), buf);
}

TEST(Buffer, ResetAndResizeGiveBlankCells) {
  Buffer buf = Buffer::with_lines({"ab"});
  buf.set_style(buf.area(), Style().fg(colors::red));
  buf.reset();
  EXPECT_BUFFER_EQ(Buffer::empty(Rect{0, 0, 2, 1}), buf);

  buf.set_string(0, 0, "xy");
  // Resizing does not carry the old text over: xy would still fit the new area, yet it must be
  // gone.
  buf.resize(Rect{0, 0, 3, 2});
  EXPECT_BUFFER_EQ(Buffer::empty(Rect{0, 0, 3, 2}), buf);
}

// Reading a cell of a temporary buffer must not hand out a dangling reference.
TEST(Buffer, CellOfATemporaryBufferIsACopy) {
  const auto make = [] {
    Buffer buf = Buffer::empty(Rect{0, 0, 2, 1});
    buf.set_string(1, 0, "x", Style().fg(colors::red));
    return buf;
  };
  // The temporary buffer dies at the end of this statement. The reference stays valid only if cell
  // returns by value here, since binding then extends the life of that copy; a reference into the
  // buffer would dangle.
  const term::Cell& cell = make().cell(1, 0);
  EXPECT_EQ(cell.symbol, "x");
  EXPECT_EQ(cell.fg, colors::red);
  const std::vector<term::Cell>& cells = make().cells();
  EXPECT_EQ(cells.size(), 2u);
}

}  // namespace
