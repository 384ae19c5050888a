/*
 * Checks how a block is drawn by rendering it into a small blank buffer and comparing the result
 * with one built from literal rows. The tests cover the border and the area left inside it, how
 * titles are placed, cut and styled on the border rows, and what is drawn when the area is larger
 * than the buffer or only one row high.
 */
#include "term/block.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "support/buffer_assert.hpp"

namespace block_test {

using term::Alignment;
using term::Block;
using term::Buffer;
using term::Line;
using term::Rect;
using term::Span;
using term::Style;
namespace colors = term::colors;

TEST(Block, BorderAndInnerArea) {
  Buffer buf = Buffer::empty(Rect{0, 0, 6, 4});
  const Block block;
  render_block(block, Rect{0, 0, 5, 3}, buf);
  EXPECT_BUFFER_EQ(Buffer::with_lines({
                       "┌───┐ ",
                       "│   │ ",
                       "└───┘ ",
                       "      ",
                   }),
                   buf);
  // The border takes one cell on each side, so 5x3 leaves 3x1. In the two smaller cases the size
  // stops at 0 instead of wrapping below it, while the origin still moves by one.
  EXPECT_EQ(block.inner(Rect{0, 0, 5, 3}), (Rect{1, 1, 3, 1}));
  EXPECT_EQ(block.inner(Rect{3, 2, 2, 2}), (Rect{4, 3, 0, 0}));
  EXPECT_EQ(block.inner(Rect{3, 2, 1, 1}), (Rect{4, 3, 0, 0}));
}

TEST(Block, TitlesGoOverTheStyledBorder) {
  Block block;
  block.top_titles.push_back(Line::from(" Title "));
  block.bottom_titles.push_back(
      Line({Span(" v", Style().fg(colors::dark_gray)), Span("1 ", Style().bold())}, Style(), Alignment::Right));
  block.border_style = Style().fg(colors::cyan);
  Buffer buf = Buffer::empty(Rect{0, 0, 12, 3});
  render_block(block, buf.area(), buf);

  Buffer expected = Buffer::with_lines({
      "┌ Title ───┐",
      "│          │",
      "└────── v1 ┘",
  });
  // The styles are laid down from general to specific: cyan everywhere, then the inside back to
  // the default colour, then the title spans. The title is 4 columns wide and ends before the
  // corner at column 11, so it starts at 7; its bold half keeps the cyan because its style names
  // no colour.
  expected.set_style(expected.area(), Style().fg(colors::cyan));
  expected.set_style(Rect{1, 1, 10, 1}, Style().fg(term::Color::reset()));
  expected.set_style(Rect{7, 2, 2, 1}, Style().fg(colors::dark_gray));
  expected.set_style(Rect{9, 2, 2, 1}, Style().bold());
  EXPECT_BUFFER_EQ(expected, buf);
}

TEST(Block, TitlePlacement) {
  struct Case {
    const char* name;
    std::vector<Line> titles;
    const char* top;
  };
  const auto right = [](const char* text) { return Line({Span(text)}, Style(), Alignment::Right); };
  // In the overlap case XYZ takes columns 6 to 8 and abcdef takes 1 to 6, so only the X is lost.
  // The right title is listed first there, which shows that list order does not decide the winner.
  const Case cases[] = {
      {"left titles one border cell apart", {Line::from("A"), Line::from("B")}, "┌A─B─────┐"},
      {"right titles end before the corner", {right("X"), right("Y")}, "┌─────X─Y┐"},
      {"left wins where they meet", {right("XYZ"), Line::from("abcdef")}, "┌abcdefYZ┐"},
      {"long title cut before the corner", {Line::from("abcdefghijk")}, "┌abcdefgh┐"},
      {"long right title starts at the left", {right("abcdefghijk")}, "┌abcdefgh┐"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block block;
    block.top_titles = c.titles;
    Buffer buf = Buffer::empty(Rect{0, 0, 10, 2});
    render_block(block, buf.area(), buf);
    EXPECT_BUFFER_EQ(Buffer::with_lines({c.top, "└────────┘"}), buf);
  }
}

// An area reaching past the buffer gets a closed box inside the part that is visible.
TEST(Block, StaysInsideTheBufferAndItsArea) {
  // The 8x8 area at (1, 1) is cut to 3x2, leaving one column between the corners, so only the x of
  // the title fits.
  Buffer buf = Buffer::empty(Rect{0, 0, 4, 3});
  Block block;
  block.bottom_titles.push_back(Line::from("xy"));
  render_block(block, Rect{1, 1, 8, 8}, buf);
  EXPECT_BUFFER_EQ(Buffer::with_lines({"    ", " ┌─┐", " └x┘"}), buf);

  Buffer line = Buffer::empty(Rect{0, 0, 4, 1});
  render_block(Block(), line.area(), line);
  EXPECT_BUFFER_EQ(Buffer::with_lines({"┌──┐"}), line);
}

}  // namespace
