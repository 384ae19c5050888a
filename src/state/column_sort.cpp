/*
 * Sorting works on keys, not rows: sort_value turns one cell into a SortValue, and sorted_order
 * ranks the positions of those keys, leaving the rows where they are. next_sort and reversed_sort
 * compute the next setting from the current one and change nothing themselves.
 */
#include "state/column_sort.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace tickerloom {
namespace {

SortValue number(double v) {
  // A NaN would break the strict weak order the sort needs; the feed cannot send one anyway.
  if (std::isnan(v)) return {};
  return SortValue{true, v, 0};
}
SortValue number(const std::optional<double>& v) { return v ? number(*v) : SortValue{}; }
// Kept apart from the floats because a double cannot hold every 64-bit integer exactly.
SortValue integer(std::int64_t v) { return SortValue{true, 0.0, v}; }

}  // namespace

// With columns Last and Chg, repeated calls go from None to Last, Chg and back to None, each
// descending. A sort on a column not in the list starts again at the first.
ColumnSort next_sort(ColumnSort sort, std::span<const SortColumn> columns) {
  const auto at = std::find(columns.begin(), columns.end(), sort.column);
  if (sort.column == SortColumn::None || at == columns.end()) {
    return columns.empty() ? ColumnSort{} : ColumnSort{columns.front(), false};
  }
  return at + 1 == columns.end() ? ColumnSort{} : ColumnSort{*(at + 1), false};
}

ColumnSort reversed_sort(ColumnSort sort) {
  if (sort.column == SortColumn::None) return sort;
  return ColumnSort{sort.column, !sort.ascending};
}

SortValue sort_value(const SymbolRow& row, SortColumn column) {
  switch (column) {
    case SortColumn::Last: return number(row.last);
    case SortColumn::Chg: return number(row.chg);
    case SortColumn::Vol: return integer(row.vol);
    case SortColumn::RVol: return number(row.rvol);
    case SortColumn::Gap: return number(row.gap);
    case SortColumn::Hod: return number(row.hod);
    case SortColumn::Hodc: return integer(row.hodc);
    case SortColumn::Dvol: return number(row.dvol);
    case SortColumn::Vpm: return integer(row.vpm);
    // Without a value for any row, the order falls back to the rows' positions.
    case SortColumn::Prev:
    case SortColumn::None: break;
  }
  return {};
}

SortValue sort_value(const AhRow& row, SortColumn column) {
  switch (column) {
    case SortColumn::Last: return number(row.last);
    case SortColumn::Chg: return number(row.chg);
    case SortColumn::Prev: return number(row.prev);
    case SortColumn::Vol: return integer(row.vol);
    case SortColumn::Dvol: return number(row.dvol);
    case SortColumn::RVol:
    case SortColumn::Gap:
    case SortColumn::Hod:
    case SortColumn::Hodc:
    case SortColumn::Vpm:
    case SortColumn::None: break;
  }
  return {};
}

std::vector<std::uint32_t> sorted_order(std::span<const SortValue> values, bool ascending) {
  std::vector<std::uint32_t> order(values.size());
  std::iota(order.begin(), order.end(), 0u);
  // One column holds either floats or integers, so comparing the number and then the integer
  // compares the one that varies; the position breaks ties as a stable sort would.
  std::sort(order.begin(), order.end(), [&values, ascending](std::uint32_t a, std::uint32_t b) {
    const SortValue& x = values[a];
    const SortValue& y = values[b];
    // Decided before the direction is looked at, so missing values come last either way: 2,
    // missing, 5 gives positions 2, 0, 1 descending and 0, 2, 1 ascending.
    if (x.present != y.present) return x.present;
    if (x.present) {
      // Equal numbers must be ruled out first; otherwise a descending sort would put each of two
      // equal values before the other.
      if (x.number != y.number) return ascending == (x.number < y.number);
      if (x.integer != y.integer) return ascending == (x.integer < y.integer);
    }
    return a < b;
  });
  return order;
}

}  // namespace tickerloom
