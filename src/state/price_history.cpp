#include "state/price_history.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace tickerloom {
namespace {

// The next_high of a symbol that has no ring yet: it holds at most one price, kept in its head
// (last, and the tick in place). Most symbols of a large snapshot never change price, or only
// long after, so a ring is made only for a second price or a first new high.
constexpr std::uint8_t kNoRing = UINT8_MAX;
// The next_high of an id never recorded.
constexpr std::uint8_t kUnseen = UINT8_MAX - 1;

static_assert(kHistoryPrices <= 255 && kHistoryHighs < kUnseen, "the ring counts are bytes");

// The price as kept: a float, so that a ring stays small (its cents are exact up to about
// 130,000); a price beyond the float range is kept as the largest float.
float kept_price(double last) {
  return static_cast<float>(std::min(last, static_cast<double>(std::numeric_limits<float>::max())));
}

}  // namespace

std::uint32_t PriceHistory::tick_of(WallTime at) {
  if (!epoch_) epoch_ = at;
  if (at <= *epoch_) return 0;
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(at - *epoch_) / kHistoryTick;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(ticks, std::numeric_limits<std::uint32_t>::max()));
}

WallTime PriceHistory::moment(std::uint32_t tick) const {
  return *epoch_ + std::chrono::duration_cast<WallTime::duration>(kHistoryTick * static_cast<std::int64_t>(tick));
}

void PriceHistory::give_ring(Head& head) {
  // A quarter more room at a time rather than double: these lists are most of the memory.
  if (points_.size() == points_.capacity()) {
    points_.reserve(points_.size() + points_.size() / 4 + 16);
    highs_.reserve(points_.capacity());
  }
  const std::uint32_t tick = head.place;
  head.place = static_cast<std::uint32_t>(points_.size());
  points_.emplace_back();
  highs_.emplace_back();
  if (head.count == 1) points_.back()[0] = Point{head.last, tick};
  head.next = head.count;
  head.next_high = 0;
}

void PriceHistory::record(std::span<const SymbolRow> rows, std::span<const SymbolId> ids, WallTime at,
                          bool dated_highs) {
  assert(rows.size() == ids.size());
  // Room for every id at once: a first snapshot takes exactly its own.
  if (!ids.empty()) {
    const std::size_t needed = std::size_t{*std::max_element(ids.begin(), ids.end())} + 1;
    if (needed > heads_.size()) heads_.resize(needed, Head{.next_high = kUnseen});
  }
  const std::uint32_t tick = tick_of(at);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SymbolRow& row = rows[i];
    Head& head = heads_[ids[i]];
    if (head.next_high == kUnseen) {
      head.hodc = row.hodc;
      head.next_high = kNoRing;
      ++seen_;
    } else {
      if (dated_highs && row.hodc > head.hodc) {
        if (head.next_high == kNoRing) give_ring(head);
        highs_[head.place][head.next_high] = tick;
        head.next_high = static_cast<std::uint8_t>((head.next_high + 1) % kHistoryHighs);
        head.highs = static_cast<std::uint8_t>(std::min<std::size_t>(head.highs + 1, kHistoryHighs));
      }
      head.hodc = row.hodc;
    }
    if (!(row.last > 0.0)) continue;  // also NaN
    const float price = kept_price(row.last);
    if (head.count > 0 && head.last == price) continue;
    if (head.next_high == kNoRing) {
      if (head.count == 0) {
        head.last = price;
        head.place = tick;
        head.count = 1;
        continue;
      }
      give_ring(head);
    }
    points_[head.place][head.next] = Point{price, tick};
    head.last = price;
    head.next = static_cast<std::uint8_t>((head.next + 1) % kHistoryPrices);
    head.count = static_cast<std::uint8_t>(std::min<std::size_t>(head.count + 1, kHistoryPrices));
  }
}

std::optional<SymbolHistory> PriceHistory::find(SymbolId id) const {
  if (id >= heads_.size() || heads_[id].next_high == kUnseen) return std::nullopt;
  const Head& head = heads_[id];
  SymbolHistory out;
  if (head.next_high == kNoRing) {
    if (head.count == 1) out.prices.push_back(PricePoint{head.last, moment(head.place)});
    return out;
  }
  const Points& points = points_[head.place];
  const Highs& highs = highs_[head.place];
  out.prices.reserve(head.count);
  for (std::size_t i = 0; i < head.count; ++i) {
    const Point& p = points[(head.next + kHistoryPrices - head.count + i) % kHistoryPrices];
    out.prices.push_back(PricePoint{p.price, moment(p.tick)});
  }
  for (std::size_t i = 1; i <= head.highs; ++i) {
    out.highs.push_back(moment(highs[(head.next_high + kHistoryHighs - i) % kHistoryHighs]));
  }
  return out;
}

}  // namespace tickerloom
