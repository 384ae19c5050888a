#include "symbol_path.hpp"

#include <algorithm>
#include <cmath>

#include "session_clock.hpp"

namespace tickerloom::sim {
namespace {

constexpr double kWiggleSeconds = 45 * 60;  // how long the wiggle takes to revert
constexpr double kOpeningSwing = 2.5;       // the wiggle is this much wider at the open ...
constexpr double kOpeningCalm = 10 * 60;    // ... and calms down over this many seconds
constexpr double kPostNewsSeconds = 30 * 60;  // after-close news is priced in over this

// Overlap of [a, b) with [lo, hi).
double overlap(double a, double b, double lo, double hi) {
  return std::max(0.0, std::min(b, hi) - std::max(a, lo));
}

// How far the pre-market has moved toward the opening gap at t.
double pre_market_share(double t) {
  return 0.5 + 0.5 * std::clamp((t - kPreMarketStart) / (kOpen - kPreMarketStart), 0.0, 1.0);
}

}  // namespace

double round_to(double value, double unit) { return std::round(value / unit) * unit; }

double round_price(double price) {
  return price >= 1.0 ? round_to(price, 0.01) : round_to(price, 0.0001);
}

double SymbolPath::open_price() const { return round_price(prev_close * std::exp(gap)); }

double SymbolPath::news_move(double t) const {
  double move = 0;
  for (const NewsLeg& leg : news) {
    if (t < leg.start) continue;
    const double since = t - leg.start;
    move += leg.jump * std::min(1.0, since / 60) +
            leg.run * std::clamp((since - 60) / leg.run_seconds, 0.0, 1.0) -
            leg.pullback *
                std::clamp((since - 60 - leg.run_seconds) / leg.pull_seconds, 0.0, 1.0);
  }
  return move;
}

double SymbolPath::news_volume(double from, double to) const {
  double volume = 0;
  for (const NewsLeg& leg : news) {
    // The crowd arrives with the news and thins out as the run ages.
    const double tau = leg.run_seconds;
    const double a = std::max(from - leg.start, 0.0);
    const double b = std::max(to - leg.start, 0.0);
    volume += leg.volume * (std::exp(-a / tau) - std::exp(-b / tau));
  }
  return volume;
}

bool SymbolPath::in_play(double t) const {
  return std::any_of(news.begin(), news.end(), [t](const NewsLeg& leg) {
    return t >= leg.start && t < leg.start + 60 + leg.run_seconds + leg.pull_seconds;
  });
}

double SymbolPath::price() const {
  if (at < kOpen) return scale * prev_close * std::exp(gap * pre_market_share(at) + ext);
  const double session = std::min(at, kClose);
  const double regular = scale * open_price() * std::exp(trend + wiggle + news_move(session));
  if (at < kClose) return regular;
  return regular * std::exp(post_move * std::min(1.0, (at - kClose) / kPostNewsSeconds) + ext);
}

void start_row(SymbolRow& row, SymbolPath& path) {
  row.last = round_price(path.price());
  row.hod = row.last;
  row.hodc = 0;
  row.vol = 0;
  row.dvol = 0;
  row.tc = 0;
  row.vpm = 0;
  path.pre_last = row.last;
  refresh_derived(row, path, path.at);
}

void advance(SymbolRow& row, SymbolPath& path, double t, std::mt19937_64& rng) {
  std::normal_distribution<double> normal(0.0, 1.0);
  const double from = path.at;
  t = std::max(t, from);

  // The random parts move with the time that passed, whatever the sampling: exact steps of
  // a random walk and of a mean-reverting process.
  const double regular = overlap(from, t, kOpen, kClose);
  if (regular > 0) {
    path.trend += path.trend_sigma * std::sqrt(regular / kSessionSeconds) * normal(rng);
    const double keep = std::exp(-regular / kWiggleSeconds);
    // The first minutes swing wide and usually set highs the rest of the day rarely beats.
    const double sigma =
        path.wiggle_sigma * (1 + kOpeningSwing * std::exp(-(std::min(t, kClose) - kOpen) / kOpeningCalm));
    path.wiggle = path.wiggle * keep + sigma * std::sqrt(1 - keep * keep) * normal(rng);
  }
  const double extended = overlap(from, t, kPreMarketStart, kOpen) +
                          overlap(from, t, kClose, kPostMarketEnd);
  if (extended > 0) path.ext += path.ext_sigma * std::sqrt(extended / 3600) * normal(rng);
  if (from < kOpen && t >= kOpen) path.ext = 0;  // the open sets a fresh price
  if (t >= kClose && !path.closed) {
    path.closed = true;
    path.close_price = round_price(path.open_price() *
                                   std::exp(path.trend + path.wiggle + path.news_move(kClose)));
    path.close_volume = row.vol;
  }
  path.at = t;

  const double before = row.last;
  row.last = round_price(std::max(0.0001, path.price()));

  // Volume follows the time of day, today's interest in the name and any news.
  std::lognormal_distribution<double> noise(-0.02, 0.2);
  const double shares = path.avg_volume * (path.day_factor * (volume_share(t) - volume_share(from)) *
                                               noise(rng) +
                                           path.news_volume(from, t));
  const auto traded = static_cast<std::int64_t>(std::max(0.0, shares));
  if (traded > 0) {
    row.vol += traded;
    row.dvol = std::round(row.dvol + static_cast<double>(traded) * (before + row.last) / 2);
    row.tc += std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(traded) /
                                                                  path.trade_size));
    row.vpm = static_cast<std::int64_t>(static_cast<double>(traded) / std::max(t - from, 1.0) * 60);
  }

  if (in_regular_session(t)) {
    if (!path.opened) {  // the opening print starts the session's high
      path.opened = true;
      row.hod = std::max(path.open_price(), row.last);
      path.counted_high = row.hod;
      path.hod_minute = static_cast<int>((t - kOpen) / 60);
    } else if (row.last > row.hod) {
      row.hod = row.last;
      const int minute = static_cast<int>((t - kOpen) / 60);
      if (minute != path.hod_minute && row.hod >= path.counted_high * (1 + kHighBreak)) {
        path.hod_minute = minute;
        path.counted_high = row.hod;
        ++row.hodc;
      }
    }
  } else if (t < kOpen) {
    row.hod = std::max(row.hod, row.last);  // the pre-market high
    path.pre_last = row.last;
    path.pre_volume = row.vol;
  }
  refresh_derived(row, path, t);
}

void refresh_derived(SymbolRow& row, const SymbolPath& path, double t) {
  row.chg = round_to((row.last - path.prev_close) / path.prev_close * 100, 0.01);
  // Before the open the gap is the pre-market's; from the open on, the opening price's.
  const double gapped = t < kOpen ? row.last : path.open_price();
  row.gap = round_to((gapped - path.prev_close) / path.prev_close * 100, 0.01);
  // Relative volume compares with an average day's volume by this time of day.
  const double expected = path.avg_volume * std::max(volume_share(t), volume_share(kPreMarketStart + 60));
  row.rvol = round_to(static_cast<double>(row.vol) / expected, 0.01);
  if (row.float_shares) {
    row.mcap = std::round(row.last * static_cast<double>(*row.float_shares) * 1.6);
  }
}

}  // namespace tickerloom::sim
