#include "market.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tickerloom::sim {
namespace {

constexpr double kSessionMinutes = 390;  // 9:30 to 16:00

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

double round_to(double value, double unit) { return std::round(value / unit) * unit; }

}  // namespace

double round_price(double price) {
  return price >= 1.0 ? round_to(price, 0.01) : round_to(price, 0.0001);
}

Market::Market(std::size_t count, std::uint64_t seed) : rng_(seed) {
  rows_.reserve(count);
  drives_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Drive drive;
    SymbolRow row = make_row(unique_symbol(), drive);
    index_.emplace(row.sym, rows_.size());
    rows_.push_back(std::move(row));
    drives_.push_back(drive);
  }
  // About one symbol in twenty is "in play" and trades much more often.
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return drives_[a].activity > drives_[b].activity;
  });
  order.resize(std::max<std::size_t>(1, order.size() / 20));
  hot_ = std::move(order);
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

SymbolRow Market::make_row(const std::string& sym, Drive& drive) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  };

  const Business& business = kBusinesses[pick(kBusinesses.size())];
  SymbolRow row;
  row.sym = sym;
  row.name = std::string(kPrefixes[pick(kPrefixes.size())]) + " " + std::string(business.word) +
             " " + std::string(kSuffixes[pick(kSuffixes.size())]);
  row.sector = std::string(business.sector);

  drive.prev_close = round_price(std::clamp(std::exp(3.0 + 1.2 * normal(rng_)), 0.2, 900.0));
  drive.avg_volume = std::clamp(std::exp(13.5 + 1.4 * normal(rng_)), 2e4, 8e7);
  drive.volatility = 0.0015 * std::exp(0.5 * normal(rng_)) * (drive.prev_close < 5 ? 2.5 : 1.0);
  drive.drift = 0.0002 * normal(rng_);

  // Most symbols open near yesterday's close; a few gap hard on news.
  double gap = 0.01 * normal(rng_);
  if (unit(rng_) < 0.08) gap = (unit(rng_) < 0.7 ? 1 : -1) * (0.05 + 0.4 * unit(rng_));
  const double open = round_price(std::max(0.01, drive.prev_close * (1 + gap)));
  // Gappers draw the crowd: relative volume follows the size of the gap.
  const double crowd = std::exp(0.6 * normal(rng_)) * (1 + 25 * std::abs(gap));
  drive.activity = crowd;

  const double elapsed = minutes_ / kSessionMinutes;
  const auto volume = static_cast<std::int64_t>(drive.avg_volume * elapsed * crowd);
  const double last = round_price(std::max(0.01, open * std::exp(drive.volatility * 8 *
                                                                 normal(rng_))));
  row.last = last;
  row.vol = std::max<std::int64_t>(volume, 100);
  row.float_shares = static_cast<std::int64_t>(drive.avg_volume * (20 + 300 * unit(rng_)));
  row.gap = round_to((open - drive.prev_close) / drive.prev_close * 100, 0.01);
  row.hod = round_price(std::max(open, last) * (1 + 0.02 * unit(rng_)));
  row.hodc = static_cast<std::uint32_t>(unit(rng_) * (gap > 0.04 ? 40 : 12));
  row.dvol = std::round(static_cast<double>(row.vol) * (open + last) / 2);
  row.tc = std::max<std::int64_t>(1, row.vol / static_cast<std::int64_t>(80 + 400 * unit(rng_)));
  refresh_derived(row, drive);
  return row;
}

// Fields that follow from the others and the clock.
void Market::refresh_derived(SymbolRow& row, const Drive& drive) const {
  row.chg = round_to((row.last - drive.prev_close) / drive.prev_close * 100, 0.01);
  const double elapsed = std::max(minutes_, 1.0) / kSessionMinutes;
  row.rvol = round_to(static_cast<double>(row.vol) / (drive.avg_volume * elapsed), 0.01);
  row.vpm = static_cast<std::int64_t>(static_cast<double>(row.vol) / std::max(minutes_, 1.0));
  if (row.float_shares) {
    row.mcap = std::round(row.last * static_cast<double>(*row.float_shares) * 1.6);
  }
}

std::size_t Market::pick_index() {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (unit(rng_) < 0.5) {
    return hot_[std::uniform_int_distribution<std::size_t>(0, hot_.size() - 1)(rng_)];
  }
  return std::uniform_int_distribution<std::size_t>(0, rows_.size() - 1)(rng_);
}

void Market::trade(std::size_t index) {
  SymbolRow& row = rows_[index];
  const Drive& drive = drives_[index];
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  const double move = drive.drift + drive.volatility * normal(rng_);
  row.last = round_price(std::max(0.01, row.last * std::exp(move)));
  const auto trades = static_cast<std::int64_t>(1 + 20 * unit(rng_) * drive.activity);
  const auto shares = trades * static_cast<std::int64_t>(100 * (1 + 5 * unit(rng_)));
  row.tc += trades;
  row.vol += shares;
  row.dvol = std::round(row.dvol + static_cast<double>(shares) * row.last);
  if (row.last > row.hod) {
    row.hod = row.last;
    ++row.hodc;
  }
  refresh_derived(row, drive);
}

std::vector<SymbolRow> Market::step(std::size_t batch, double seconds) {
  minutes_ = std::min(kSessionMinutes, minutes_ + seconds / 60);
  const std::size_t n = std::min(batch, rows_.size());
  std::vector<std::size_t> chosen;
  chosen.reserve(n);
  // Distinct symbols; after a few collisions fall back to a plain scan so large batches end.
  for (std::size_t tries = 0; chosen.size() < n && tries < 4 * n; ++tries) {
    const std::size_t i = pick_index();
    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  for (std::size_t i = 0; chosen.size() < n && i < rows_.size(); ++i) {
    if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
  }
  std::vector<SymbolRow> changed;
  changed.reserve(chosen.size());
  for (const std::size_t i : chosen) {
    trade(i);
    changed.push_back(rows_[i]);
  }
  return changed;
}

std::vector<AhRow> Market::after_hours(std::size_t count) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<AhRow> out;
  const std::size_t n = std::min(count, rows_.size());
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = pick_index();
    if (std::any_of(out.begin(), out.end(), [&](const AhRow& r) { return r.sym == rows_[i].sym; })) {
      continue;
    }
    const SymbolRow& row = rows_[i];
    AhRow ah;
    ah.sym = row.sym;
    ah.name = row.name;
    ah.prev = row.last;
    ah.last = round_price(std::max(0.01, row.last * (1 + std::abs(0.03 + 0.06 * normal(rng_)))));
    ah.chg = round_to((ah.last - ah.prev) / ah.prev * 100, 0.01);
    ah.vol = static_cast<std::int64_t>(static_cast<double>(row.vol) * 0.02 * (0.2 + unit(rng_)));
    ah.dvol = std::round(static_cast<double>(ah.vol) * ah.last);
    out.push_back(std::move(ah));
  }
  std::sort(out.begin(), out.end(), [](const AhRow& a, const AhRow& b) { return a.chg > b.chg; });
  return out;
}

SymbolRow Market::set_price(std::string_view sym, double price) {
  auto it = index_.find(std::string(sym));
  if (it == index_.end()) {
    Drive drive;
    SymbolRow row = make_row(std::string(sym), drive);
    it = index_.emplace(row.sym, rows_.size()).first;
    rows_.push_back(std::move(row));
    drives_.push_back(drive);
  }
  SymbolRow& row = rows_[it->second];
  row.last = price;
  if (price > row.hod) {
    row.hod = price;
    ++row.hodc;
  }
  refresh_derived(row, drives_[it->second]);
  return row;
}

}  // namespace tickerloom::sim
