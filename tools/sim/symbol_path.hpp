#pragma once
// One symbol's trading day: the forces behind its price and volume, and how its row follows
// them as market time passes.

#include <cstdint>
#include <random>
#include <vector>

#include "state/records.hpp"

namespace tickerloom::sim {

// A news event that makes a runner: a jump, a further run, then a pullback.
struct NewsLeg {
  double start = 0;         // market time of the news
  double jump = 0;          // log move within the first minute
  double run = 0;           // further log move over run_seconds
  double run_seconds = 0;
  double pullback = 0;      // log move given back over pull_seconds after the run
  double pull_seconds = 0;
  double volume = 0;        // extra volume the news brings, in average days
};

// What drives one symbol through the day, and where its path stands. Prices are
// log-normal: the opening gap, a slow random trend, a mean-reverting wiggle around it, the
// news legs, and small moves in extended hours.
struct SymbolPath {
  // Fixed for the day.
  double prev_close = 0;    // yesterday's close
  double gap = 0;           // log gap from prev_close to the open
  double avg_volume = 0;    // shares on an average day
  double day_factor = 1;    // today's volume as a multiple of the average
  double trend_sigma = 0;   // trend's log deviation over a whole session
  double wiggle_sigma = 0;  // the mean-reverting part's standard deviation
  double ext_sigma = 0;     // log deviation per hour of extended trading
  double post_move = 0;     // log move after the close (earnings and the like)
  double trade_size = 100;  // average shares per trade
  std::vector<NewsLeg> news;
  double scale = 1;         // a price set by hand (control channel) carries the path along

  // Where the path stands.
  double at = 0;            // market time it was last moved to
  double trend = 0;         // log
  double wiggle = 0;        // log
  double ext = 0;           // log, extended hours
  bool opened = false;      // the regular session has started for this row
  int hod_minute = -1;      // the session minute of the last counted new high
  double counted_high = 0;  // the high of the day when a new high was last counted
  double pre_last = 0;            // the last pre-market price
  std::int64_t pre_volume = 0;    // the volume traded before the open
  bool closed = false;            // the regular session has ended for this row
  double close_price = 0;         // the session's closing price, once closed
  std::int64_t close_volume = 0;  // the volume at the close, once closed

  // The opening price.
  double open_price() const;

  // The log move the news legs make by t.
  double news_move(double t) const;

  // Extra volume the news brings between from and to, in average days.
  double news_volume(double from, double to) const;

  // Whether a news leg is running or pulling back at t.
  bool in_play(double t) const;

  // The price at `at`.
  double price() const;
};

// A row with the fields a path fixes before any trading (at 04:00).
void start_row(SymbolRow& row, SymbolPath& path);

// Moves path to market time t (not earlier than path.at) and books the trading since then
// into row: price, volume, dollar volume, trades, the high of the day and the fields that
// follow from them. A new high counts (hodc) when it clears the last counted one by a real
// step (kHighBreak), at most once per session minute: a price creeping up a cent at a time
// is one break, not dozens.
void advance(SymbolRow& row, SymbolPath& path, double t, std::mt19937_64& rng);

// Fields that follow from the others at market time t.
void refresh_derived(SymbolRow& row, const SymbolPath& path, double t);

// How far a new high must clear the last counted one to count again, relative to the price.
inline constexpr double kHighBreak = 0.005;

// Price rounded the way quotes are: cents from 1 dollar up, hundredths of a cent below.
double round_price(double price);

// value rounded to a multiple of unit.
double round_to(double value, double unit);

}  // namespace tickerloom::sim
