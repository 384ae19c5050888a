#include "market.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace tickerloom::sim {
namespace {

struct Business {
  std::string_view word;    // the name's core
  std::string_view sector;  // where such a company sits
};

constexpr std::array<std::string_view, 24> kPrefixes{
    "Apex", "Blue Ridge", "Cedar", "Summit", "Northwind", "Harbor", "Silverline", "Granite",
    "Redwood", "Meridian", "Atlas", "Pioneer", "Crescent", "Ironclad", "Lumen", "Evergreen",
    "Quantum", "Horizon", "Sterling", "Falcon", "Orchid", "Cobalt", "Vantage", "Keystone"};

constexpr std::array<Business, 22> kBusinesses{{
    {"Therapeutics", "Healthcare"}, {"Biosciences", "Healthcare"}, {"Pharma", "Healthcare"},
    {"Medical", "Healthcare"},      {"Semiconductor", "Technology"}, {"Software", "Technology"},
    {"Networks", "Technology"},     {"Robotics", "Technology"},    {"Bancorp", "Financials"},
    {"Capital", "Financials"},      {"Insurance", "Financials"},   {"Energy", "Energy"},
    {"Petroleum", "Energy"},        {"Solar", "Utilities"},        {"Power", "Utilities"},
    {"Minerals", "Materials"},      {"Chemicals", "Materials"},    {"Motors", "Consumer Cyclical"},
    {"Apparel", "Consumer Cyclical"}, {"Foods", "Consumer Defensive"},
    {"Logistics", "Industrials"},   {"Realty", "Real Estate"},
}};

constexpr std::array<std::string_view, 6> kSuffixes{"Inc", "Corp", "Holdings", "Group", "Ltd",
                                                    "Co"};

constexpr double kMinute = 60;
constexpr double kRunnerShare = 1.0 / 200;  // names that news makes runners
constexpr double kGapperShare = 0.025;      // names that open on overnight news
constexpr double kEarningsShare = 0.05;     // names that report after the close
constexpr double kInPlayInterest = 25;      // how much more a running name trades

}  // namespace

Market::Market(std::size_t count, std::uint64_t seed, double clock) : rng_(seed) {
  clock_ = std::min(clock, kPreMarketStart);
  rows_.reserve(count);
  paths_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) add_symbol(unique_symbol());

  // About one name in two hundred runs on news today.
  std::vector<std::size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), rng_);
  order.resize(static_cast<std::size_t>(std::lround(static_cast<double>(count) * kRunnerShare)));
  runners_ = std::move(order);
  std::sort(runners_.begin(), runners_.end());
  for (const std::size_t i : runners_) make_runner(paths_[i]);

  ah_count_ = std::min(count, std::uniform_int_distribution<std::size_t>(20, 50)(rng_));
  warm_up(clock);
}

std::string Market::unique_symbol() {
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::discrete_distribution<int> length_of{2, 10, 30, 45, 13};  // 1..5 letters
  for (;;) {
    const int length = length_of(rng_) + 1;
    std::string sym;
    for (int i = 0; i < length; ++i) sym += static_cast<char>(letter(rng_));
    if (!index_.contains(sym)) return sym;
  }
}

std::size_t Market::add_symbol(std::string sym) {
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  };
  const Business& business = kBusinesses[pick(kBusinesses.size())];
  SymbolRow row;
  row.sym = std::move(sym);
  row.name = std::string(kPrefixes[pick(kPrefixes.size())]) + " " + std::string(business.word) +
             " " + std::string(kSuffixes[pick(kSuffixes.size())]);
  row.sector = std::string(business.sector);

  SymbolPath path = make_path();
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  row.float_shares = static_cast<std::int64_t>(path.avg_volume * (20 + 300 * unit(rng_)));
  path.at = std::min(clock_, kPreMarketStart);
  start_row(row, path);
  if (clock_ > path.at) advance(row, path, clock_, rng_);

  const std::size_t index = rows_.size();
  index_.emplace(row.sym, index);
  rows_.push_back(std::move(row));
  paths_.push_back(std::move(path));
  weights_minute_ = -1;
  return index;
}

SymbolPath Market::make_path() {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng_); };
  SymbolPath p;

  // Most names trade between a few dollars and a few hundred; a few very high-priced ones.
  const double log_price = unit(rng_) < 0.015 ? std::log(between(1000, 4000))
                                              : std::clamp(3.3 + 1.0 * normal(rng_), 0.0, 6.4);
  p.prev_close = round_price(std::exp(log_price));
  // Dollar volume grows with the price (large caps trade at higher prices); the largest
  // names trade billions a day.
  const double dollars = std::clamp(std::exp(std::log(2e7) + 1.5 * normal(rng_) +
                                             0.5 * (log_price - 3.3)),
                                    2e5, 8e9);
  p.avg_volume = std::max(2e4, dollars / p.prev_close);
  p.day_factor = std::exp(0.35 * normal(rng_));
  p.trade_size = between(80, 400);

  // Cheap names move more.
  const double jumpy = std::exp(0.3 * normal(rng_)) *
                       (p.prev_close < 5 ? 1.8 : p.prev_close < 20 ? 1.3 : 1.0);
  p.trend_sigma = 0.004 * jumpy;
  p.wiggle_sigma = 0.008 * jumpy;
  p.ext_sigma = 0.002 * jumpy;

  // Most names open near yesterday's close; a few gap on overnight news and draw a crowd.
  p.gap = 0.009 * normal(rng_);
  if (unit(rng_) < kGapperShare) {
    p.gap = (unit(rng_) < 0.65 ? 1 : -1) * between(0.04, 0.14);
    p.day_factor *= between(2, 5);
  }
  p.post_move = unit(rng_) < kEarningsShare ? (unit(rng_) < 0.6 ? 1 : -1) * between(0.03, 0.15)
                                            : 0.004 * normal(rng_);
  return p;
}

void Market::make_runner(SymbolPath& p) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(rng_); };

  // Where the runner ends the day, over yesterday's close.
  const double target = std::log(1 + between(0.18, 0.52));
  p.gap = unit(rng_) < 0.5 ? between(0.03, 0.09) : 0;
  p.day_factor = between(1.5, 3);
  p.trend_sigma *= 0.5;
  const double intraday = target - p.gap;

  std::vector<NewsLeg> legs;
  if (unit(rng_) < 0.2) {
    // A grinder: one long climb with a small give-back.
    const double giveback = between(0.1, 0.2);
    const double peak = intraday / (1 - giveback);
    legs.push_back(NewsLeg{0, 0, peak, between(120, 220) * kMinute, peak * giveback,
                           between(20, 40) * kMinute, between(10, 16)});
  } else {
    // News: a jump, a run, a pullback; then perhaps more news.
    const int count = unit(rng_) < 0.3 ? 3 : 2;
    std::vector<double> parts(count);
    for (double& part : parts) part = between(0.5, 1.5);
    const double sum = std::accumulate(parts.begin(), parts.end(), 0.0);
    for (const double part : parts) {
      const double pullback = between(0.25, 0.45);
      const double peak = intraday * part / sum / (1 - pullback);
      const double jump = peak * between(0.3, 0.5);
      legs.push_back(NewsLeg{0, jump, peak - jump, between(14, 26) * kMinute, peak * pullback,
                             between(20, 50) * kMinute, between(3, 9)});
    }
  }
  // The legs one after another, all done before the close.
  std::vector<double> pauses(legs.size());
  double busy = 0;
  for (std::size_t i = 0; i < legs.size(); ++i) {
    pauses[i] = i == 0 ? 0 : between(5, 25) * kMinute;
    busy += pauses[i] + kMinute + legs[i].run_seconds + legs[i].pull_seconds;
  }
  double t = kOpen + between(5 * kMinute, std::max(5 * kMinute, kSessionSeconds - busy - 10 * kMinute));
  for (std::size_t i = 0; i < legs.size(); ++i) {
    t += pauses[i];
    legs[i].start = t;
    t += kMinute + legs[i].run_seconds + legs[i].pull_seconds;
  }
  p.news = std::move(legs);
}

// Trades every symbol on a grid from 04:00 up to until, so the rows carry a whole morning.
void Market::warm_up(double until) {
  // A minute in the session, five outside it; coarser for huge markets so start-up stays quick.
  const double coarse = std::max(1.0, static_cast<double>(rows_.size()) / 20000);
  const auto grid = [coarse](double t) {
    return (in_regular_session(t) ? kMinute : 5 * kMinute) * coarse;
  };
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    SymbolPath& path = paths_[i];
    for (double t = path.at + grid(path.at); t < until; t += grid(t)) {
      advance(rows_[i], path, t, rng_);
    }
    if (until > path.at) advance(rows_[i], path, until, rng_);
  }
  clock_ = std::max(clock_, until);
}

void Market::refresh_weights() {
  std::vector<double> weights(paths_.size());
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    weights[i] = paths_[i].day_factor * (paths_[i].in_play(clock_) ? kInPlayInterest : 1.0);
  }
  pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
}

std::vector<SymbolRow> Market::step(std::size_t batch, double seconds) {
  clock_ = std::min(clock_ + std::max(seconds, 0.0), 24 * 3600.0 - 1);
  std::vector<SymbolRow> changed;
  // A full batch through the session (volume, not the message size, follows the time of
  // day); in extended hours a trickle in proportion to the activity.
  const double rate = in_regular_session(clock_)
                          ? static_cast<double>(batch)
                          : static_cast<double>(batch) * intensity(clock_) / peak_intensity();
  if (rate <= 0 || rows_.empty()) return changed;

  const auto minute = static_cast<long>(clock_ / kMinute);
  if (minute != weights_minute_) {
    refresh_weights();
    weights_minute_ = minute;
  }
  const std::size_t n = std::min(
      {batch, rows_.size(),
       in_regular_session(clock_) ? batch : std::poisson_distribution<std::size_t>(rate)(rng_)});
  std::vector<std::size_t> chosen;
  chosen.reserve(n);
  for (std::size_t tries = 0; chosen.size() < n && tries < 4 * n; ++tries) {
    const std::size_t i = pick_(rng_);
    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  changed.reserve(chosen.size());
  for (const std::size_t i : chosen) {
    advance(rows_[i], paths_[i], clock_, rng_);
    changed.push_back(rows_[i]);
  }
  return changed;
}

std::vector<AhRow> Market::after_hours() {
  // After the close the list follows the moves since the close; before it, the pre-market's
  // moves since yesterday's close (frozen at the open for the session).
  const bool post = clock_ >= kClose;
  std::vector<AhRow> all;
  all.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const SymbolPath& path = paths_[i];
    const SymbolRow& row = rows_[i];
    AhRow ah;
    ah.sym = row.sym;
    ah.name = row.name;
    if (post && path.closed) {
      ah.prev = path.close_price;
      ah.last = row.last;
      ah.vol = row.vol - path.close_volume;
    } else {
      ah.prev = path.prev_close;
      ah.last = path.pre_last;
      ah.vol = path.pre_volume;
    }
    ah.chg = round_to((ah.last - ah.prev) / ah.prev * 100, 0.01);
    ah.dvol = std::round(static_cast<double>(ah.vol) * (ah.prev + ah.last) / 2);
    all.push_back(std::move(ah));
  }
  const std::size_t n = std::min(ah_count_, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
                    [](const AhRow& a, const AhRow& b) {
                      return a.chg != b.chg ? a.chg > b.chg : a.sym < b.sym;
                    });
  all.resize(n);
  return all;
}

SymbolRow Market::set_price(std::string_view sym, double price, std::optional<std::int64_t> volume) {
  auto it = index_.find(std::string(sym));
  const std::size_t index = it == index_.end() ? add_symbol(std::string(sym)) : it->second;
  SymbolRow& row = rows_[index];
  SymbolPath& path = paths_[index];
  // Later trades go on from the set price instead of jumping back to the path's.
  if (const double current = path.price(); current > 0 && price > 0) path.scale *= price / current;
  row.last = price;
  if (volume) row.vol = *volume;
  if (price > row.hod) {
    row.hod = price;
    ++row.hodc;
  }
  refresh_derived(row, path, clock_);
  return row;
}

}  // namespace tickerloom::sim
