/*
 * Renders styled lines and paragraphs into small buffers and compares them with buffers built by
 * hand. Each expected buffer starts from plain text and then gets its styles in layers, from the
 * widest area to the single span. The cases centre on clipping: at the area's edge, at the
 * buffer's edge and inside a wide character.
 */
#include "term/line.hpp"

#include <gtest/gtest.h>

#include "support/buffer_assert.hpp"
#include "term/paragraph.hpp"

namespace line_test {

using term::Alignment;
using term::Buffer;
using term::Line;
using term::Paragraph;
using term::Rect;
using term::Span;
using term::Style;
namespace colors = term::colors;

TEST(RenderLine, SpansInTheirStylesOverTheLineStyle) {
  Buffer buf = Buffer::empty(Rect{0, 0, 12, 1});
  const Line line({Span("\xE2\x97\x8F", Style().fg(colors::green)), " ok  ", Span("12", Style().bold())},
                  Style().bg(colors::black));
  render_line(line, Rect{1, 0, 10, 1}, buf);

  Buffer expected = Buffer::with_lines({" \xE2\x97\x8F ok  12   "});
  // The background reaches over all 10 columns of the area, though the text fills only 8; the
  // styles set after it add to it.
  expected.set_style(Rect{1, 0, 10, 1}, Style().bg(colors::black));
  expected.set_style(Rect{1, 0, 1, 1}, Style().fg(colors::green));
  // The text starts at column 1, so "12" begins at 1 + 1 + 5 = 7.
  expected.set_style(Rect{7, 0, 2, 1}, Style().bold());
  EXPECT_BUFFER_EQ(expected, buf);
  // Width counts columns, not bytes: the three-byte dot is 1, and 1 + 5 + 2 = 8.
  EXPECT_EQ(line.width(), 8u);
}

TEST(RenderLine, CutAtTheRightEdge) {
  struct Case {
    const char* name;
    Line line;
    Rect area;
    const char* expected;
  };
  // The wide character would need columns 4 and 5 of an area that ends after column 4, so it is
  // not drawn in half. Right-aligned "abc" in 6 columns starts at 6 - 3 = 3.
  const Case cases[] = {
      {"cut inside a span", Line({"abc", "def"}), {0, 0, 5, 1}, "abcde  "},
      {"spans after the edge are dropped", Line({"abcde", "f"}), {0, 0, 5, 1}, "abcde  "},
      {"wide character at the edge becomes a blank", Line({"abcd\xE4\xB8\xAD"}), {0, 0, 5, 1}, "abcd   "},
      {"right-aligned", Line({"ab", "c"}, Style(), Alignment::Right), {0, 0, 6, 1}, "   abc "},
      {"right-aligned and too wide starts at the left", Line({"abcdefgh"}, Style(), Alignment::Right),
       {0, 0, 6, 1}, "abcdef "},
      {"only the first row of the area", Line::from("ab"), {1, 0, 6, 2}, " ab    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf = Buffer::empty(Rect{0, 0, 7, 1});
    render_line(c.line, c.area, buf);
    EXPECT_BUFFER_EQ(Buffer::with_lines({c.expected}), buf);
  }
}

TEST(RenderLine, NothingOutsideTheBuffer) {
  Buffer buf = Buffer::empty(Rect{0, 0, 3, 1});
  // The area is larger than the buffer on purpose: only columns 1 and 2 exist, so "ab" is all that
  // is drawn.
  render_line(Line::from("abcdef", Style().bold()), Rect{1, 0, 10, 3}, buf);
  Buffer expected = Buffer::with_lines({" ab"});
  expected.set_style(Rect{1, 0, 2, 1}, Style().bold());
  EXPECT_BUFFER_EQ(expected, buf);
}

TEST(RenderParagraph, OneLinePerRowCutAtRightAndBottom) {
  Buffer buf = Buffer::empty(Rect{0, 0, 6, 4});
  const Paragraph paragraph({Line::from("first line"), Line::from("two", Style().fg(colors::red)),
                             Line::from("three"), Line::from("four")},
                            Style().bg(colors::cyan));
  // Two rows for four lines: the last two are dropped, and "first line" is cut to 4 columns.
  render_paragraph(paragraph, Rect{1, 1, 4, 2}, buf);

  Buffer expected = Buffer::with_lines({"      ", " firs ", " two  ", "      "});
  expected.set_style(Rect{1, 1, 4, 2}, Style().bg(colors::cyan));
  expected.set_style(Rect{1, 2, 3, 1}, Style().fg(colors::red));
  EXPECT_BUFFER_EQ(expected, buf);
}

}  // namespace
