#pragma once
// A user's sort of a table by one of its columns: which columns can sort, the order s and S
// step through, and the order of rows by a column with absent values last.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "state/records.hpp"

namespace tickerloom {

// A column a table can be sorted by, or None for the view's own order.
enum class SortColumn : std::uint8_t { None, Last, Chg, Vol, RVol, Gap, Hod, Hodc, Dvol, Vpm, Prev };

// How the user sorted one view.
struct ColumnSort {
  SortColumn column = SortColumn::None;  // None: the view's own order
  bool ascending = false;                // false: largest first

  bool operator==(const ColumnSort&) const = default;
};

// The sortable columns of the symbol views, left to right as the table shows them.
inline constexpr std::array<SortColumn, 9> kSymbolSortColumns{
    SortColumn::Last, SortColumn::Chg, SortColumn::Vol, SortColumn::RVol, SortColumn::Gap,
    SortColumn::Hod,  SortColumn::Hodc, SortColumn::Dvol, SortColumn::Vpm};

// The sortable columns of the after-hours view, left to right.
inline constexpr std::array<SortColumn, 5> kAfterHoursSortColumns{SortColumn::Last, SortColumn::Chg, SortColumn::Prev,
                                                                  SortColumn::Vol, SortColumn::Dvol};

// The sort after s: the column right of sort's in columns (the first one from the view's own
// order), largest first; after the last column, the view's own order again.
ColumnSort next_sort(ColumnSort sort, std::span<const SortColumn> columns);

// The sort after S: the same column the other way round; the view's own order stays as it is.
ColumnSort reversed_sort(ColumnSort sort);

// One row's value in a sort column. Absent values (an absent chg, rvol or gap, a column the
// row does not have, and a NaN) sort after every present one in either direction.
struct SortValue {
  bool present = false;
  double number = 0.0;       // the value of a float column
  std::int64_t integer = 0;  // the value of an integer column, exact

  bool operator==(const SortValue&) const = default;
};

// row's value in column (Prev is absent: symbol rows have no previous close).
SortValue sort_value(const SymbolRow& row, SortColumn column);
// row's value in column (RVol, Gap, Hod, Hodc and Vpm are absent: after-hours rows lack them).
SortValue sort_value(const AhRow& row, SortColumn column);

// The positions 0..n-1 of values in sorted order: present values by size in the direction
// asked, then the absent ones; equal values keep their positions' order.
std::vector<std::uint32_t> sorted_order(std::span<const SortValue> values, bool ascending);

}  // namespace tickerloom
