#pragma once
// The prices this client has seen for each symbol: a small fixed ring of the last prices per
// symbol with the moments they came, and the moments of its last new highs of the day. Time
// is passed in, so nothing here reads a clock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "state/records.hpp"

namespace tickerloom {

// A moment of the wall clock: prices and new highs are dated with it and shown as local time.
using WallTime = std::chrono::system_clock::time_point;

// Prices kept per symbol; a new one pushes out the oldest.
inline constexpr std::size_t kHistoryPrices = 16;
// New highs of the day whose moments are kept per symbol.
inline constexpr std::size_t kHistoryHighs = 3;
// The resolution of the moments kept.
inline constexpr std::chrono::milliseconds kHistoryTick{100};

// One price seen and when (to kHistoryTick).
struct PricePoint {
  float price = 0.0F;
  WallTime at;

  bool operator==(const PricePoint&) const = default;
};

// What the history holds for one symbol.
struct SymbolHistory {
  std::vector<PricePoint> prices;  // at most kHistoryPrices, oldest first
  std::vector<WallTime> highs;     // moments of the last new highs seen, at most kHistoryHighs, newest first

  bool operator==(const SymbolHistory&) const = default;
};

// The history of every symbol seen since start-up; a symbol that leaves the feed keeps its
// history. Under 200 bytes per symbol, whatever the number of updates, and about 30 for a
// symbol seen at one price only.
class PriceHistory {
 public:
  // Empty. Copies are deep; a moved-from history stays usable and empty.
  PriceHistory();
  PriceHistory(const PriceHistory& other);
  PriceHistory(PriceHistory&& other) noexcept;
  ~PriceHistory();
  PriceHistory& operator=(const PriceHistory& other);
  PriceHistory& operator=(PriceHistory&& other) noexcept;

  // Records rows seen at `at`: a row whose last price (as a float) differs from the last one
  // kept for its symbol adds a point; rows priced 0 or below, or not a number, add none. With
  // dated_highs, a row whose hodc is above the last hodc seen for the symbol dates a new high
  // at `at` (the first row of a symbol only sets the count); without (a snapshot, which brings
  // what happened while the client was not looking), the count is only taken over.
  void record(std::span<const SymbolRow> rows, WallTime at, bool dated_highs);

  // What is kept for sym; none for a symbol never seen.
  std::optional<SymbolHistory> find(std::string_view sym) const;

  // Number of symbols with a history.
  std::size_t size() const;

 private:
  struct Table;
  std::unique_ptr<Table> table_;  // never null, also after a move
};

}  // namespace tickerloom
