/*
 * Settles all heights against one running count of free lines, then turns them into stacked
 * rectangles.
 */
#include "term/layout.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

namespace term {

void split_vertical(const Rect& area, std::span<const Constraint> constraints, std::span<Rect> out) {
  assert(out.size() == constraints.size());
  std::vector<int> heights(constraints.size(), 0);
  int free = area.height;
  unsigned total_weight = 0;
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    if (constraints[i].kind == Constraint::Kind::Length) {
      heights[i] = std::min<int>(constraints[i].value, free);
      free -= heights[i];
    } else {
      total_weight += constraints[i].value;
    }
  }
  // Without any fill weight the free lines stay unused, and the division below cannot be by zero.
  if (total_weight > 0) {
    const int rest = free;
    std::size_t last_fill = 0;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      if (constraints[i].kind != Constraint::Kind::Fill) continue;
      // Rounds down: 10 lines at weights 1, 1, 1 give 3 each, and the line left in free makes the
      // last part 4.
      heights[i] = static_cast<int>(static_cast<long>(rest) * constraints[i].value / total_weight);
      free -= heights[i];
      last_fill = i;
    }
    heights[last_fill] += free;
  }
  int y = area.top();
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    out[i] = Rect{area.x, static_cast<std::uint16_t>(y), area.width, static_cast<std::uint16_t>(heights[i])};
    y += heights[i];
  }
}

}  // namespace term
