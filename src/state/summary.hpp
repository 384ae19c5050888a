#pragma once
// The market summary of all rows: breadth, the sectors' mean changes and the leading symbols,
// computed in one walk over the symbol map's columns.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/symbol_map.hpp"

namespace tickerloom {

// How many sectors, leaders and breakers a summary ranks.
inline constexpr std::size_t kSummaryTop = 3;

// A sector and the mean change of its rows.
struct SectorMean {
  std::string_view sector;  // points into the symbol map
  double mean = 0.0;
};

// A symbol and the value it is ranked by.
template <class V>
struct Ranked {
  std::string_view sym;  // points into the symbol map
  V value{};
};

// The aggregates of all rows. Views point into the symbol map: valid while it is unchanged.
struct Summary {
  std::size_t priced = 0;                       // rows with last > 0
  std::size_t up = 0;                           // rows with chg > 0
  std::size_t down = 0;                         // rows with chg < 0
  std::size_t unchanged = 0;                    // priced - (up + down), never below 0
  std::vector<SectorMean> sectors;              // the first kSummaryTop by |mean|, largest first
  std::vector<Ranked<double>> leaders;          // priced rows, the first kSummaryTop by dvol
  std::vector<Ranked<std::uint32_t>> breakers;  // rows with hodc > 0, the first kSummaryTop by hodc
  std::size_t breaker_count = 0;                // all rows with hodc > 0
};

// Computes the aggregates in one walk over rows. Each ranking is the head of a stable sort
// over the walk (sectors in order of first appearance); a value that is not a number ranks as
// 0 so the ordering stays consistent.
Summary summarize(const SymbolMap& rows);

}  // namespace tickerloom
