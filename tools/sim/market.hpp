#pragma once
// A simulated trading day: symbols with names and sectors whose prices and volumes follow a
// believable session (see symbol_path.hpp), on a market clock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "session_clock.hpp"
#include "state/records.hpp"
#include "symbol_path.hpp"

namespace tickerloom::sim {

// The market; the same seed and clock give the same symbols and the same sequence of steps.
class Market {
 public:
  // Creates count symbols and trades them from 04:00 up to the market time clock (seconds
  // since midnight), so the first snapshot shows the day so far.
  Market(std::size_t count, std::uint64_t seed, double clock = kDefaultClock);

  // Every symbol's current row, in a fixed order.
  const std::vector<SymbolRow>& rows() const { return rows_; }

  // The market time, seconds since midnight.
  double clock() const { return clock_; }

  // Advances the market clock by seconds and trades batch symbols (during the session; hardly
  // any in extended hours, none overnight), the most interesting ones most often. Gives the
  // changed rows.
  std::vector<SymbolRow> step(std::size_t batch, double seconds);

  // The after-hours list (20 to 50 rows, best change first): during the session the list
  // the pre-market left; in extended hours the names moving most since the last close.
  std::vector<AhRow> after_hours();

  // Moves sym to price (adding the symbol when it is unknown) and gives its new row; with a
  // volume, the day's volume becomes that too (later trades add to it).
  SymbolRow set_price(std::string_view sym, double price, std::optional<std::int64_t> volume = {});

  // Indices (into rows()) of the day's runners, the names that news moves 15 % to 60 %.
  const std::vector<std::size_t>& runners() const { return runners_; }

 private:
  std::size_t add_symbol(std::string sym);
  SymbolPath make_path();
  void make_runner(SymbolPath& path);
  void warm_up(double until);
  void refresh_weights();
  std::string unique_symbol();

  std::mt19937_64 rng_;
  double clock_ = kPreMarketStart;        // market time, seconds since midnight
  std::vector<SymbolRow> rows_;           // visible rows
  std::vector<SymbolPath> paths_;         // parallel to rows_
  std::vector<std::size_t> runners_;      // indices of the runners
  std::discrete_distribution<std::size_t> pick_;  // who trades next, by interest
  long weights_minute_ = -1;              // the market minute pick_ was made for
  std::size_t ah_count_ = 0;              // rows in the after-hours list
  std::unordered_map<std::string, std::size_t> index_;  // sym -> position
};

}  // namespace tickerloom::sim
