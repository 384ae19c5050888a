#pragma once
// A simulated trading day: symbols with names and sectors whose prices walk randomly.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "state/records.hpp"

namespace tickerloom::sim {

// The market; the same seed gives the same symbols and the same sequence of steps.
class Market {
 public:
  // Creates count symbols some way into the trading day.
  Market(std::size_t count, std::uint64_t seed);

  // Every symbol's current row, in a fixed order.
  const std::vector<SymbolRow>& rows() const { return rows_; }

  // Advances the market clock by seconds and trades up to batch symbols (hot ones more often);
  // gives the changed rows.
  std::vector<SymbolRow> step(std::size_t batch, double seconds);

  // An after-hours gainers list of up to count rows, best change first.
  std::vector<AhRow> after_hours(std::size_t count);

  // Moves sym to price (adding the symbol when it is unknown) and gives its new row.
  SymbolRow set_price(std::string_view sym, double price);

 private:
  // What drives one symbol besides its visible row.
  struct Drive {
    double prev_close = 0;   // yesterday's close
    double avg_volume = 0;   // average daily volume
    double volatility = 0;   // relative price move per trade burst
    double activity = 0;     // relative trading intensity
    double drift = 0;        // the day's trend per trade burst
  };

  SymbolRow make_row(const std::string& sym, Drive& drive);
  void trade(std::size_t index);
  void refresh_derived(SymbolRow& row, const Drive& drive) const;
  std::string unique_symbol();
  std::size_t pick_index();

  std::mt19937_64 rng_;
  double minutes_ = 45;                 // minutes since the open
  std::vector<SymbolRow> rows_;         // visible rows
  std::vector<Drive> drives_;           // parallel to rows_
  std::vector<std::size_t> hot_;        // indices of the most active symbols
  std::unordered_map<std::string, std::size_t> index_;  // sym -> position
};

// Price rounded the way quotes are: cents from 1 dollar up, hundredths of a cent below.
double round_price(double price);

}  // namespace tickerloom::sim
