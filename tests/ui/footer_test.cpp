/*
 * Checks the key legend and the row position that ends it. The position text is first tested
 * alone, with the extremes of scroll and count; then legend() renders the footer into a one-row
 * buffer that is compared, text and colours, with an expected line coloured by style_legend(). The
 * width each test picks decides whether the line fits exactly, leaves blanks or is cut.
 */
#include "ui/footer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "support/buffer_assert.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace footer_test {

using term::Buffer;
using term::Rect;
using test::style_piece;

// Adding one to this value wraps to 0, so it shows whether a position is limited before or after
// the addition.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

TEST(Footer, PositionText) {
  struct Case {
    const char* name;
    std::size_t scroll;
    std::size_t count;
    const char* expected;
  };
  // The position counts from 1 and stops at the count: scroll 149 of 150 gives 150, and so does
  // 500. With no rows both numbers are 0 whatever the scroll. The last case spells out the largest
  // 64-bit value, so it expects a 64-bit size_t.
  const Case cases[] = {
      {"no rows", 0, 0, "0/0"},
      {"no rows, scrolled", 12, 0, "0/0"},
      {"no rows, largest scroll", kMax, 0, "0/0"},
      {"top", 0, 150, "1/150"},
      {"last row", 149, 150, "150/150"},
      {"past the end", 500, 150, "150/150"},
      {"largest scroll saturates", kMax, 7, "7/7"},
      {"largest count", kMax - 1, kMax, "18446744073709551615/18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(position_text(c.scroll, c.count), c.expected);
  }
}

Buffer legend(std::size_t scroll, std::size_t count, std::uint16_t width) {
  Buffer buf = Buffer::empty(Rect{0, 0, width, 1});
  render_footer(scroll, count, buf.area(), buf);
  return buf;
}

// The yellow key names and the dark gray position of a full legend line.
void style_legend(Buffer& expected, std::string_view position) {
  // Each key name follows the two blanks that end the previous description.
  style_piece(expected, 0, "1-9", styles::kYellow, 0);
  // The last argument is a column in cells, not bytes: an arrow takes three bytes but one cell.
  // "1-9:tabs" and two blanks fill cells 0-9, so this key starts at 10; it, ":scroll" and two
  // blanks take 13 more, which puts the next key at 23.
  style_piece(expected, 0, "↑↓jk", styles::kYellow, 10);
  style_piece(expected, 0, "PgUp/PgDn", styles::kYellow, 23);
  style_piece(expected, 0, "/", styles::kYellow, 39);
  style_piece(expected, 0, "Esc", styles::kYellow, 49);
  style_piece(expected, 0, "q", styles::kYellow, 60);
  style_piece(expected, 0, position, styles::kMuted, 68);
}

TEST(Footer, LegendWithPosition) {
  Buffer expected = Buffer::with_lines({"1-9:tabs  ↑↓jk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  1/150"});
  style_legend(expected, "1/150");
  // The position starts at column 68 and "1/150" has five characters, so 73 columns hold the line
  // exactly.
  EXPECT_BUFFER_EQ(expected, legend(0, 150, 73));
}

TEST(Footer, EmptyViewShowsZeroOfZero) {
  Buffer expected =
      Buffer::with_lines({"1-9:tabs  ↑↓jk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  0/0       "});
  style_legend(expected, "0/0");
  // A scroll of 3 left over with no rows must not show. The line ends at column 71, so seven
  // blanks follow.
  EXPECT_BUFFER_EQ(expected, legend(3, 0, 78));
}

TEST(Footer, NarrowLineCutsThePositionFirst) {
  Buffer expected = Buffer::with_lines({"1-9:tabs  ↑↓jk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  15"});
  style_legend(expected, "15");
  // 70 columns leave two cells for the position, so "150/150" is cut to "15".
  EXPECT_BUFFER_EQ(expected, legend(kMax, 150, 70));

  Buffer narrow = Buffer::with_lines({"1-9:tabs  ↑↓jk:scrol"});
  // At 20 columns the line ends within the second description, so only two keys are left to
  // colour, here by cell ranges.
  narrow.set_style(Rect{0, 0, 3, 1}, styles::kYellow);
  narrow.set_style(Rect{10, 0, 4, 1}, styles::kYellow);
  EXPECT_BUFFER_EQ(narrow, legend(0, 150, 20));
}

}  // namespace
}  // namespace tickerloom::ui
