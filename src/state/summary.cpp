#include "state/summary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tickerloom {
namespace {

// A ranking value that orders consistently: a NaN would compare equal to everything, which
// is no strict weak ordering, so it ranks as 0.
double rank_key(double value) { return std::isnan(value) ? 0.0 : value; }
double rank_key(std::uint32_t value) { return value; }

// Keeps top as the first kSummaryTop candidates of a stable descending sort by key over the
// candidates in arrival order: a newcomer goes after every held entry it does not beat.
template <class T, class Key>
void keep_top(std::vector<T>& top, const T& candidate, Key key) {
  const double k = key(candidate);
  // Most candidates beat none of a full top, whose last entry holds its smallest key.
  if (top.size() >= kSummaryTop && !(key(top.back()) < k)) return;
  const auto pos = std::find_if(top.begin(), top.end(), [&](const T& held) { return key(held) < k; });
  top.insert(pos, candidate);
  if (top.size() > kSummaryTop) top.pop_back();
}

// Running sum of one sector's changes, in walk order.
struct SectorSum {
  double sum = 0.0;
  std::size_t rows = 0;
};

// A ranked slot of the symbol map; its symbol is looked up once it made the top.
template <class V>
struct RankedSlot {
  std::size_t slot = 0;
  V value{};
};

template <class V>
std::vector<Ranked<V>> with_symbols(const std::vector<RankedSlot<V>>& top, const SymbolMap& rows) {
  std::vector<Ranked<V>> out;
  for (const RankedSlot<V>& r : top) out.push_back(Ranked<V>{rows.sym(r.slot), r.value});
  return out;
}

}  // namespace

Summary summarize(const SymbolMap& rows) {
  // Reads the symbol map's columns, not its rows: this walks every row whenever the summary is
  // drawn afresh.
  const ViewColumns& c = rows.columns();
  Summary s;
  std::vector<SectorSum> sums(rows.sectors().size());
  std::vector<std::uint32_t> sectors_seen;  // sector numbers in the order of their first row
  std::vector<RankedSlot<double>> leaders;
  std::vector<RankedSlot<std::uint32_t>> breakers;
  const auto by_value = [](const auto& r) { return rank_key(r.value); };

  for (std::size_t slot = 0; slot < rows.size(); ++slot) {
    if (c.last[slot] > 0.0) {
      ++s.priced;
      keep_top(leaders, RankedSlot<double>{slot, c.dvol[slot]}, by_value);
    }
    if (c.has_chg[slot]) {
      // The column holds a NaN as 0.0; the sector's mean takes the value as sent.
      const double chg = c.chg[slot];
      if (chg > 0.0) ++s.up;
      if (chg < 0.0) ++s.down;
      if (const std::uint32_t sector = c.sector[slot]; sector != kNoSector) {
        if (sums[sector].rows++ == 0) sectors_seen.push_back(sector);
        sums[sector].sum += c.has_chg[slot] == kChgNaN ? std::numeric_limits<double>::quiet_NaN() : chg;
      }
    }
    if (c.hodc[slot] != 0) {
      ++s.breaker_count;
      keep_top(breakers, RankedSlot<std::uint32_t>{slot, c.hodc[slot]}, by_value);
    }
  }
  s.unchanged = s.up + s.down > s.priced ? 0 : s.priced - (s.up + s.down);
  s.leaders = with_symbols(leaders, rows);
  s.breakers = with_symbols(breakers, rows);

  for (const std::uint32_t sector : sectors_seen) {
    const SectorSum& sum = sums[sector];
    keep_top(s.sectors, SectorMean{rows.sectors()[sector], sum.sum / static_cast<double>(sum.rows)},
             [](const SectorMean& m) { return rank_key(std::fabs(m.mean)); });
  }
  return s;
}

}  // namespace tickerloom
