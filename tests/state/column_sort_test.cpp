// Column sorts: the steps of s and S, and the order of rows by each column in both directions
// with absent values last and ties in the order given.

#include "state/column_sort.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/app_rows.hpp"
#include "support/row_syms.hpp"

namespace tickerloom {
namespace column_sort_test {

using Names = std::vector<std::string>;

using test::syms;

// rows re-ordered by sort; the view's own order leaves them as they are.
template <class Row>
void sort_rows(std::vector<Row>& rows, ColumnSort sort) {
  if (sort.column == SortColumn::None) return;
  std::vector<SortValue> values;
  for (const Row& row : rows) values.push_back(sort_value(row, sort.column));
  std::vector<Row> sorted;
  for (std::uint32_t i : sorted_order(values, sort.ascending)) sorted.push_back(rows[i]);
  rows = sorted;
}

TEST(ColumnSort, SStepsLeftToRightLargestFirstThenBackToTheViewsOrder) {
  struct Case {
    const char* name;
    std::span<const SortColumn> columns;
  };
  for (const Case& c : {Case{"symbol views", kSymbolSortColumns}, Case{"after-hours view", kAfterHoursSortColumns}}) {
    SCOPED_TRACE(c.name);
    ColumnSort sort;
    for (SortColumn expected : c.columns) {
      sort = next_sort(sort, c.columns);
      EXPECT_EQ(sort, (ColumnSort{expected, false}));
    }
    EXPECT_EQ(next_sort(sort, c.columns), ColumnSort{});
    // From a column sorted smallest first, s still starts the next one largest first.
    EXPECT_EQ(next_sort(ColumnSort{c.columns[0], true}, c.columns), (ColumnSort{c.columns[1], false}));
  }
  // A column the view does not have (Prev in a symbol view) starts again at the first.
  EXPECT_EQ(next_sort(ColumnSort{SortColumn::Prev, false}, kSymbolSortColumns), (ColumnSort{SortColumn::Last, false}));
}

TEST(ColumnSort, SReversesAColumnAndLeavesTheViewsOrder) {
  EXPECT_EQ(reversed_sort(ColumnSort{SortColumn::Vol, false}), (ColumnSort{SortColumn::Vol, true}));
  EXPECT_EQ(reversed_sort(ColumnSort{SortColumn::Vol, true}), (ColumnSort{SortColumn::Vol, false}));
  EXPECT_EQ(reversed_sort(ColumnSort{}), ColumnSort{});
}

// Four rows whose values differ in every column; B lacks chg, rvol and gap.
std::vector<SymbolRow> four_rows() {
  auto row = [](const char* sym, double last, std::optional<double> chg, std::int64_t vol, std::optional<double> rvol,
                std::optional<double> gap, double hod, std::uint32_t hodc, double dvol, std::int64_t vpm) {
    return test::row_of({.sym = sym, .last = last, .chg = chg, .vol = vol, .rvol = rvol, .gap = gap, .hod = hod,
                         .hodc = hodc, .dvol = dvol, .vpm = vpm});
  };
  //         sym  last   chg   vol  rvol  gap    hod  hodc  dvol  vpm
  return {row("A", 5.0, -3.0, 300, 0.5, -8.0, 6.0, 2, 900.0, 40),
          row("B", 50.0, std::nullopt, 100, std::nullopt, std::nullopt, 51.0, 0, 100.0, 10),
          row("C", 0.5, 7.0, 400, 3.0, 2.0, 0.6, 9, 500.0, 30),
          row("D", 20.0, 0.0, 200, 1.0, -1.0, 22.0, 5, 300.0, 20)};
}

TEST(ColumnSort, SymbolRowsByEachColumnBothWaysAbsentLast) {
  struct Case {
    SortColumn column;
    Names largest_first;
    Names smallest_first;
  };
  const Case cases[] = {
      {SortColumn::Last, {"B", "D", "A", "C"}, {"C", "A", "D", "B"}},
      {SortColumn::Chg, {"C", "D", "A", "B"}, {"A", "D", "C", "B"}},  // B absent: last both ways
      {SortColumn::Vol, {"C", "A", "D", "B"}, {"B", "D", "A", "C"}},
      {SortColumn::RVol, {"C", "D", "A", "B"}, {"A", "D", "C", "B"}},
      {SortColumn::Gap, {"C", "D", "A", "B"}, {"A", "D", "C", "B"}},  // signed, not by size
      {SortColumn::Hod, {"B", "D", "A", "C"}, {"C", "A", "D", "B"}},
      {SortColumn::Hodc, {"C", "D", "A", "B"}, {"B", "A", "D", "C"}},
      {SortColumn::Dvol, {"A", "C", "D", "B"}, {"B", "D", "C", "A"}},
      {SortColumn::Vpm, {"A", "C", "D", "B"}, {"B", "D", "C", "A"}},
      {SortColumn::None, {"A", "B", "C", "D"}, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column));
    std::vector<SymbolRow> rows = four_rows();
    sort_rows(rows, ColumnSort{c.column, false});
    EXPECT_EQ(syms(rows), c.largest_first);
    rows = four_rows();
    sort_rows(rows, ColumnSort{c.column, true});
    EXPECT_EQ(syms(rows), c.smallest_first);
  }
}

TEST(ColumnSort, EqualAndAbsentValuesKeepTheOrderGivenInBothDirections) {
  std::vector<SymbolRow> rows(6);
  const char* names[] = {"P", "Q", "R", "S", "T", "U"};
  const std::optional<double> chgs[] = {1.0, std::nullopt, 1.0, std::numeric_limits<double>::quiet_NaN(), 2.0,
                                        std::nullopt};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].sym = names[i];
    rows[i].chg = chgs[i];
  }
  for (bool ascending : {false, true}) {
    SCOPED_TRACE(ascending);
    std::vector<SymbolRow> sorted = rows;
    sort_rows(sorted, ColumnSort{SortColumn::Chg, ascending});
    // A NaN counts as absent; the absent ones and the two 1.0 keep their order.
    EXPECT_EQ(syms(sorted), ascending ? (Names{"P", "R", "T", "Q", "S", "U"}) : (Names{"T", "P", "R", "Q", "S", "U"}));
  }
}

TEST(ColumnSort, IntegersCompareExactlyWhereDoublesWouldTie) {
  // 2^53 and 2^53 + 1 are one double; as volumes they differ.
  constexpr std::int64_t big = std::int64_t{1} << 53;
  std::vector<SymbolRow> rows(2);
  rows[0].sym = "LOW";
  rows[0].vol = big;
  rows[1].sym = "HIGH";
  rows[1].vol = big + 1;
  sort_rows(rows, ColumnSort{SortColumn::Vol, false});
  EXPECT_EQ(syms(rows), (Names{"HIGH", "LOW"}));
  sort_rows(rows, ColumnSort{SortColumn::Vol, true});
  EXPECT_EQ(syms(rows), (Names{"LOW", "HIGH"}));
}

TEST(ColumnSort, AfterHoursRowsByEachOfTheirColumns) {
  const std::vector<AhRow> rows = {
      AhRow{.sym = "A", .name = std::nullopt, .last = 3.0, .prev = 2.0, .chg = 50.0, .vol = 10, .dvol = 30.0},
      AhRow{.sym = "B", .name = std::nullopt, .last = 9.0, .prev = 10.0, .chg = -10.0, .vol = 30, .dvol = 270.0},
      AhRow{.sym = "C", .name = std::nullopt, .last = 1.0, .prev = 0.5, .chg = 100.0, .vol = 20, .dvol = 20.0},
  };
  struct Case {
    SortColumn column;
    Names largest_first;
  };
  const Case cases[] = {{SortColumn::Last, {"B", "A", "C"}},
                        {SortColumn::Chg, {"C", "A", "B"}},
                        {SortColumn::Prev, {"B", "A", "C"}},
                        {SortColumn::Vol, {"B", "C", "A"}},
                        {SortColumn::Dvol, {"B", "A", "C"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.column));
    std::vector<AhRow> sorted = rows;
    sort_rows(sorted, ColumnSort{c.column, false});
    EXPECT_EQ(syms(sorted), c.largest_first);
    sort_rows(sorted, ColumnSort{c.column, true});
    EXPECT_EQ(syms(sorted), Names(c.largest_first.rbegin(), c.largest_first.rend()));
  }
}

}  // namespace
}  // namespace tickerloom
