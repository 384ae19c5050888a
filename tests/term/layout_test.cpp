/*
 * Divides areas by lists of constraints, stacked or side by side, and compares the resulting
 * rectangles. Fixed lengths are served first, in order, until the space runs out; fills then share
 * what is left by weight. The parts follow one another without gaps and keep the area's extent in
 * the other direction. Tables drive the form that writes into a caller's vector, and single calls
 * check the form that returns its parts for structured bindings.
 */
#include "term/layout.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace layout_test {

using term::Constraint;
using term::Rect;

TEST(SplitVertical, FixedPartsFirstThenTheRest) {
  struct Case {
    const char* name;
    Rect area;
    std::vector<Constraint> constraints;
    std::vector<Rect> expected;
  };
  // Weights round down and the last fill takes the remainder: 10 lines at 1 to 2 give 10 / 3 = 3,
  // then 7. A part left without room still gets a rectangle, empty but placed where it would
  // start, so results always line up with constraints.
  const Case cases[] = {
      {"summary and table", {0, 0, 80, 24}, {Constraint::length(6), Constraint::fill()},
       {{0, 0, 80, 6}, {0, 6, 80, 18}}},
      {"exactly the fixed lines", {0, 0, 10, 6}, {Constraint::length(6), Constraint::fill()},
       {{0, 0, 10, 6}, {0, 6, 10, 0}}},
      {"too short: the first part is cut, the rest is empty", {0, 0, 10, 4},
       {Constraint::length(6), Constraint::fill()}, {{0, 0, 10, 4}, {0, 4, 10, 0}}},
      {"fill between fixed lines", {2, 3, 5, 6},
       {Constraint::length(1), Constraint::length(1), Constraint::fill(), Constraint::length(1)},
       {{2, 3, 5, 1}, {2, 4, 5, 1}, {2, 5, 5, 3}, {2, 8, 5, 1}}},
      {"fill shrinks to nothing before a later fixed part", {0, 0, 5, 3},
       {Constraint::length(1), Constraint::length(1), Constraint::fill(), Constraint::length(1)},
       {{0, 0, 5, 1}, {0, 1, 5, 1}, {0, 2, 5, 0}, {0, 2, 5, 1}}},
      {"weighted fills, remainder to the last", {0, 0, 5, 10}, {Constraint::fill(1), Constraint::fill(2)},
       {{0, 0, 5, 3}, {0, 3, 5, 7}}},
      {"empty area", {0, 0, 0, 0}, {Constraint::length(2), Constraint::fill()}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized beforehand, one rectangle per constraint, because the split fills the slots it is
    // given.
    std::vector<Rect> out(c.constraints.size());
    term::split_vertical(c.area, c.constraints, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(SplitVertical, ArrayFormForStructuredBindings) {
  const auto [top, rest] = term::split_vertical(Rect{0, 0, 20, 10}, {Constraint::length(6), Constraint::fill()});
  EXPECT_EQ(top, (Rect{0, 0, 20, 6}));
  EXPECT_EQ(rest, (Rect{0, 6, 20, 4}));
}

// Side by side the widths are shared as the heights are stacked, from the area's left edge,
// each part keeping the area's top and height.
TEST(SplitHorizontal, SharesTheWidthFromTheLeft) {
  struct Case {
    const char* name;
    Rect area;
    std::vector<Constraint> constraints;
    std::vector<Rect> expected;
  };
  // With 271 columns, each third is 90 and the last gets 91, starting at 180. An area starting at
  // x 4 puts the part after a 3-wide column at 7.
  const Case cases[] = {
      {"two even halves", {0, 6, 200, 54}, {Constraint::fill(), Constraint::fill()},
       {{0, 6, 100, 54}, {100, 6, 100, 54}}},
      {"three parts, the remainder to the last", {0, 6, 271, 10},
       {Constraint::fill(), Constraint::fill(), Constraint::fill()},
       {{0, 6, 90, 10}, {90, 6, 90, 10}, {180, 6, 91, 10}}},
      {"fixed columns first, from an offset", {4, 1, 10, 2}, {Constraint::length(3), Constraint::fill()},
       {{4, 1, 3, 2}, {7, 1, 7, 2}}},
      {"too narrow: the fixed part is cut", {0, 0, 2, 5}, {Constraint::length(3), Constraint::fill()},
       {{0, 0, 2, 5}, {2, 0, 0, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rect> out(c.constraints.size());
    term::split_horizontal(c.area, c.constraints, out);
    EXPECT_EQ(out, c.expected);
  }
  // An odd width shows the rounding here too: 9 splits into 4 and 5.
  const auto [left, right] = term::split_horizontal(Rect{0, 0, 9, 3}, {Constraint::fill(), Constraint::fill()});
  EXPECT_EQ(left, (Rect{0, 0, 4, 3}));
  EXPECT_EQ(right, (Rect{4, 0, 5, 3}));
}

}  // namespace
