#pragma once
// The prices this client has seen for each symbol: a small fixed ring of the last prices per
// symbol with the moments they came, and the moments of its last new highs of the day. Time
// is passed in, so nothing here reads a clock.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "state/records.hpp"
#include "state/symbol_table.hpp"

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

// The history of every symbol seen since start-up, by its id in the symbol map's table; a
// symbol that leaves the feed keeps its history. Under 200 bytes per symbol, whatever the
// number of updates, and 16 for a symbol seen at one price only.
class PriceHistory {
 public:
  PriceHistory() = default;
  // Nothing copies a history; a test that wants one records the same rows twice.
  PriceHistory(const PriceHistory&) = delete;
  PriceHistory& operator=(const PriceHistory&) = delete;

  // Records rows seen at `at`, ids[i] being the id of rows[i]: a row whose last price (as a
  // float) differs from the last one kept for its symbol adds a point; rows priced 0 or below,
  // or not a number, add none. With dated_highs, a row whose hodc is above the last hodc seen
  // for the symbol dates a new high at `at` (the first row of a symbol only sets the count);
  // without (a snapshot, which brings what happened while the client was not looking), the
  // count is only taken over.
  void record(std::span<const SymbolRow> rows, std::span<const SymbolId> ids, WallTime at, bool dated_highs);

  // What is kept for id; none for a symbol never recorded.
  std::optional<SymbolHistory> find(SymbolId id) const;

  // Number of symbols with a history.
  std::size_t size() const { return seen_; }

 private:
  // What checking a row reads, and a changed row writes besides its price.
  struct Head {
    float last = 0.0F;           // the newest price, when count > 0
    std::uint32_t hodc = 0;      // the last hodc seen
    std::uint32_t place = 0;     // where the symbol's ring is; without one, the tick of its one price
    std::uint8_t next = 0;       // where the next price goes in the ring
    std::uint8_t count = 0;      // prices held
    std::uint8_t next_high = 0;  // where the next new high goes, kNoRing, or kUnseen
    std::uint8_t highs = 0;      // new highs held
  };
  static_assert(sizeof(Head) == 16, "a symbol's head takes 16 bytes");
  // One price and its moment, written together when the price changes.
  struct Point {
    float price = 0.0F;
    std::uint32_t tick = 0;
  };
  using Points = std::array<Point, kHistoryPrices>;
  // The moments of the last new highs, in kHistoryTick.
  using Highs = std::array<std::uint32_t, kHistoryHighs>;

  // The tick of at; a moment before the first one (the clock was set back) counts as the first.
  std::uint32_t tick_of(WallTime at);
  // The moment of tick.
  WallTime moment(std::uint32_t tick) const;
  // Makes head's ring, moving its one price (if any) into it.
  void give_ring(Head& head);

  // Moments are counted in kHistoryTick since the first one recorded.
  std::optional<WallTime> epoch_;
  // By id: what checking a row needs. The prices and the moments of new highs are arrays of
  // their own, written only when a row changes them.
  std::vector<Head> heads_;
  std::vector<Points> points_;  // per symbol with a ring, in the order of their rings: its prices
  std::vector<Highs> highs_;    // the same for the moments of its new highs
  std::size_t seen_ = 0;        // heads that are not kUnseen
};

}  // namespace tickerloom
