/*
 * Maps the last values that fit onto eight block levels, scaled between their own lowest and
 * highest.
 */
#include "term/sparkline.hpp"

#include <algorithm>
#include <cmath>

namespace term {

std::string sparkline(std::span<const double> values, std::size_t width) {
  if (values.empty() || width == 0) return {};
  if (values.size() > width) values = values.last(width);
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double range = *hi - *lo;
  std::string out;
  out.reserve(width * 3);  // each block is 3 bytes of UTF-8
  const std::size_t n = values.size();
  for (std::size_t cell = 0; cell < width; ++cell) {
    // With 3 values in 6 cells the indexes run 0, 0, 1, 1, 2, 2.
    const double v = values[cell * n / width];
    // A 5 between 0 and 10 gives 3.5, which rounds to level 4.
    const int level = range > 0.0 ? static_cast<int>(std::lround((v - *lo) / range * 7.0)) : 3;
    out += kSparkBlocks[std::clamp(level, 0, 7)];
  }
  return out;
}

}  // namespace term
