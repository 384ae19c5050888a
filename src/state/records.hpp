#pragma once
// The feed's row records and the four message kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tickerloom {

// One symbol's scanner row; fields in the order of the positional form.
struct SymbolRow {
  std::string sym;                    // ticker symbol, the row's identity
  std::optional<std::string> name;    // instrument name, used by the search only
  double last = 0.0;                  // last price
  std::optional<double> chg;          // change in percent
  std::int64_t vol = 0;               // volume
  std::optional<double> rvol;         // relative volume (a multiple)
  std::optional<std::int64_t> float_shares;  // share float ("float" on the wire)
  std::optional<double> gap;          // gap in percent
  double hod = 0.0;                   // high of the day
  std::uint32_t hodc = 0;             // number of new highs of the day
  double dvol = 0.0;                  // dollar volume
  std::optional<double> mcap;         // market capitalisation
  std::optional<std::string> sector;  // sector name
  std::int64_t tc = 0;                // trade count
  std::int64_t vpm = 0;               // volume per minute

  bool operator==(const SymbolRow&) const = default;
};

// One row of the after-hours list; fields in the order of the positional form.
struct AhRow {
  std::string sym;                  // ticker symbol
  std::optional<std::string> name;  // instrument name, used by the search only
  double last = 0.0;                // last price
  double prev = 0.0;                // previous close
  double chg = 0.0;                 // change in percent
  std::int64_t vol = 0;             // volume
  double dvol = 0.0;                // dollar volume

  bool operator==(const AhRow&) const = default;
};


}  // namespace tickerloom
