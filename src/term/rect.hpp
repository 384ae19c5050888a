#pragma once
// A rectangle of terminal cells.

#include <algorithm>
#include <cstdint>

namespace term {

// A rectangle of cells; x and y are 0-based columns and rows.
struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // First column, as a plain int for arithmetic.
  constexpr int left() const { return x; }
  // One past the last column.
  constexpr int right() const { return int{x} + width; }
  // First row.
  constexpr int top() const { return y; }
  // One past the last row.
  constexpr int bottom() const { return int{y} + height; }
  // Number of cells.
  constexpr std::size_t area() const { return std::size_t{width} * height; }
  // True when the rectangle holds no cell.
  constexpr bool is_empty() const { return width == 0 || height == 0; }
  // True when the cell (cx, cy) lies inside.
  constexpr bool contains(int cx, int cy) const {
    return cx >= left() && cx < right() && cy >= top() && cy < bottom();
  }

  // The part shared with other; empty (width or height 0) when they do not overlap.
  constexpr Rect intersection(const Rect& other) const {
    const int l = std::max(left(), other.left());
    const int t = std::max(top(), other.top());
    const int r = std::max(l, std::min(right(), other.right()));
    const int b = std::max(t, std::min(bottom(), other.bottom()));
    return Rect{static_cast<std::uint16_t>(l), static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(r - l),
                static_cast<std::uint16_t>(b - t)};
  }

  // The rectangle less margin cells on every side; empty when nothing is left.
  constexpr Rect shrink(std::uint16_t margin) const {
    const int w = std::max(0, int{width} - 2 * margin);
    const int h = std::max(0, int{height} - 2 * margin);
    const int nx = std::min(int{x} + margin, right());
    const int ny = std::min(int{y} + margin, bottom());
    return Rect{static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny), static_cast<std::uint16_t>(w),
                static_cast<std::uint16_t>(h)};
  }

  bool operator==(const Rect&) const = default;
};

}  // namespace term
