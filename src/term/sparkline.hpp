#pragma once
// A sparkline: a series of values drawn as one line of block characters (▁ to █).

#include <cstddef>
#include <span>
#include <string>

namespace term {

// The eight block characters of a sparkline, lowest first.
inline constexpr const char* kSparkBlocks[8] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

// values as width cells of blocks, the lowest value ▁ and the highest █, the others between
// them in proportion. More values than cells: the last width values, one a cell. Fewer: each
// value takes an equal share of the cells (give or take one), in order. Values all equal draw
// ▄. Empty for no values or no width.
std::string sparkline(std::span<const double> values, std::size_t width);

}  // namespace term
