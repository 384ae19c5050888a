#pragma once
// Splitting a rectangle into stacked parts, or into parts side by side.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "term/rect.hpp"

namespace term {

// How tall one part of a split is: a fixed number of lines, or a share of what is left.
struct Constraint {
  // Fixed line count or a share of the rest.
  enum class Kind : std::uint8_t { Length, Fill };

  Kind kind = Kind::Length;
  std::uint16_t value = 0;  // lines for Length, weight for Fill

  // Exactly n lines (fewer when the area runs out).
  static constexpr Constraint length(std::uint16_t n) { return Constraint{Kind::Length, n}; }
  // The lines the fixed parts leave, shared among fill parts by weight.
  static constexpr Constraint fill(std::uint16_t weight = 1) { return Constraint{Kind::Fill, weight}; }
};

// Stacks parts of area top to bottom, full width, into out (one per constraint).
// Fixed lengths are served first, in order, each cut to what is still free; fill
// parts share the rest in proportion to their weights, the last one taking any
// remainder. Parts never reach outside area; a part may be 0 lines high.
void split_vertical(const Rect& area, std::span<const Constraint> constraints, std::span<Rect> out);

// The split as an array, for structured bindings:
//   auto [top, rest] = split_vertical(area, {Constraint::length(6), Constraint::fill()});
template <std::size_t N>
std::array<Rect, N> split_vertical(const Rect& area, const Constraint (&constraints)[N]) {
  std::array<Rect, N> out{};
  split_vertical(area, std::span<const Constraint>(constraints, N), std::span<Rect>(out));
  return out;
}

// Places parts of area side by side from the left, full height, into out (one per
// constraint), the widths shared as split_vertical shares heights.
void split_horizontal(const Rect& area, std::span<const Constraint> constraints, std::span<Rect> out);

// The split as an array, for structured bindings.
template <std::size_t N>
std::array<Rect, N> split_horizontal(const Rect& area, const Constraint (&constraints)[N]) {
  std::array<Rect, N> out{};
  split_horizontal(area, std::span<const Constraint>(constraints, N), std::span<Rect>(out));
  return out;
}

}  // namespace term
