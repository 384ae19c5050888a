/*
 * Each split turns one dimension of the area into a list of lengths, then lays the parts end to
 * end with a running offset. The other dimension is copied unchanged.
 */
#include "term/layout.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

namespace term {

namespace {

// The lengths of the parts of a length of total cells under constraints.
std::vector<int> part_lengths(int total, std::span<const Constraint> constraints) {
  std::vector<int> lengths(constraints.size(), 0);
  int free = total;
  unsigned total_weight = 0;
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    if (constraints[i].kind == Constraint::Kind::Length) {
      lengths[i] = std::min<int>(constraints[i].value, free);
      free -= lengths[i];
    } else {
      total_weight += constraints[i].value;
    }
  }
  // When the fill weights sum to 0, cells the fixed parts leave go to no part.
  if (total_weight > 0) {
    // Shares are computed from this copy because free shrinks as each one is handed out.
    const int rest = free;
    std::size_t last_fill = 0;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      if (constraints[i].kind != Constraint::Kind::Fill) continue;
      lengths[i] = static_cast<int>(static_cast<long>(rest) * constraints[i].value / total_weight);
      free -= lengths[i];
      last_fill = i;
    }
    // Shares round down: 10 cells over three weights of 1 give 3, 3 and 3, and the last becomes 4.
    lengths[last_fill] += free;
  }
  return lengths;
}

}  // namespace

void split_vertical(const Rect& area, std::span<const Constraint> constraints, std::span<Rect> out) {
  assert(out.size() == constraints.size());
  const std::vector<int> heights = part_lengths(area.height, constraints);
  int y = area.top();
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    out[i] = Rect{area.x, static_cast<std::uint16_t>(y), area.width, static_cast<std::uint16_t>(heights[i])};
    y += heights[i];
  }
}

void split_horizontal(const Rect& area, std::span<const Constraint> constraints, std::span<Rect> out) {
  assert(out.size() == constraints.size());
  const std::vector<int> widths = part_lengths(area.width, constraints);
  // Widths 3, 3 and 4 from column 5 start at columns 5, 8 and 11.
  int x = area.left();
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    out[i] = Rect{static_cast<std::uint16_t>(x), area.y, static_cast<std::uint16_t>(widths[i]), area.height};
    x += widths[i];
  }
}

}  // namespace term
