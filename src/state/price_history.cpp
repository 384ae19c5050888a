#include "state/price_history.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "state/symbol_index.hpp"

namespace tickerloom {
namespace {

// What checking a row reads, and a changed row writes besides its price: kept in the index
// entry itself, so that an unchanged row costs the one lookup.
struct Head {
  float last = 0.0F;           // the newest price, when count > 0
  std::uint32_t hodc = 0;      // the last hodc seen
  std::uint32_t place = 0;     // where the symbol's ring is; without one, the tick of its one price
  std::uint8_t next = 0;       // where the next price goes in the ring
  std::uint8_t count = 0;      // prices held
  std::uint8_t next_high = 0;  // where the next new high goes, or kNoRing
  std::uint8_t highs = 0;      // new highs held
};

// The next_high of a symbol that has no ring yet: it holds at most one price, kept in its head
// (last, and the tick in place). Most symbols of a large snapshot never change price, or only
// long after, so a ring is made only for a second price or a first new high.
constexpr std::uint8_t kNoRing = UINT8_MAX;

static_assert(sizeof(Head) == 16, "an index entry of a short symbol takes 24 bytes");
static_assert(kHistoryPrices <= 255 && kHistoryHighs < kNoRing, "the ring counts are bytes");

// One price and its moment, written together when the price changes.
struct Point {
  float price = 0.0F;
  std::uint32_t tick = 0;
};
using Points = std::array<Point, kHistoryPrices>;
// The moments of the last new highs, in kHistoryTick.
using Highs = std::array<std::uint32_t, kHistoryHighs>;

// The price as kept: a float, so that a ring stays small (its cents are exact up to about
// 130,000); a price beyond the float range is kept as the largest float.
float kept_price(double last) {
  return static_cast<float>(std::min(last, static_cast<double>(std::numeric_limits<float>::max())));
}

}  // namespace

// The index holds what checking a row needs; the prices and the moments of new highs are
// arrays of their own, written only when a row changes them. Moments are counted in
// kHistoryTick since the history's first.
struct PriceHistory::Table {
  // The tick of at; a moment before the first one (the clock was set back) counts as the first.
  std::uint32_t tick_of(WallTime at) {
    if (!epoch) epoch = at;
    if (at <= *epoch) return 0;
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(at - *epoch) / kHistoryTick;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(ticks, std::numeric_limits<std::uint32_t>::max()));
  }
  WallTime moment(std::uint32_t tick) const {
    return *epoch + std::chrono::duration_cast<WallTime::duration>(kHistoryTick * static_cast<std::int64_t>(tick));
  }

  // The head of row's symbol, made empty with row's hodc as its count when it has none (fresh
  // is then set). Valid until the next call.
  Head& head_of(const SymbolRow& row, bool& fresh) {
    Head* head = nullptr;
    std::tie(head, fresh) = heads.try_emplace(row.sym);
    if (fresh) {
      head->hodc = row.hodc;
      head->next_high = kNoRing;
    }
    return *head;
  }

  // Makes head's ring, moving its one price (if any) into it.
  void give_ring(Head& head) {
    // A quarter more room at a time rather than double: these lists are most of the memory.
    if (points.size() == points.capacity()) {
      points.reserve(points.size() + points.size() / 4 + 16);
      highs.reserve(points.capacity());
    }
    const std::uint32_t tick = head.place;
    head.place = static_cast<std::uint32_t>(points.size());
    points.emplace_back();
    highs.emplace_back();
    if (head.count == 1) points.back()[0] = Point{head.last, tick};
    head.next = head.count;
    head.next_high = 0;
  }

  std::optional<WallTime> epoch;  // the first moment recorded
  std::vector<Points> points;     // per symbol with a ring, in the order of their rings: its prices
  std::vector<Highs> highs;       // the same for the moments of its new highs
  SymbolIndex<Head> heads;  // every row of every update looks one up
};

PriceHistory::PriceHistory() : table_(std::make_unique<Table>()) {}

PriceHistory::PriceHistory(const PriceHistory& other) : table_(std::make_unique<Table>(*other.table_)) {}

PriceHistory::PriceHistory(PriceHistory&& other) noexcept : PriceHistory() { std::swap(table_, other.table_); }

PriceHistory::~PriceHistory() = default;

PriceHistory& PriceHistory::operator=(const PriceHistory& other) {
  if (this != &other) table_ = std::make_unique<Table>(*other.table_);
  return *this;
}

PriceHistory& PriceHistory::operator=(PriceHistory&& other) noexcept {
  std::swap(table_, other.table_);
  // other is left empty, not with our old content.
  Table& t = *other.table_;
  t.epoch.reset();
  t.points.clear();
  t.highs.clear();
  t.heads.clear();
  return *this;
}

void PriceHistory::record(std::span<const SymbolRow> rows, WallTime at, bool dated_highs) {
  Table& t = *table_;
  // A first snapshot: index room for all of it at once, and no more.
  t.heads.reserve(rows.size());
  const std::uint32_t tick = t.tick_of(at);
  for (const SymbolRow& row : rows) {
    bool fresh = false;
    Head& head = t.head_of(row, fresh);
    if (!fresh) {
      if (dated_highs && row.hodc > head.hodc) {
        if (head.next_high == kNoRing) t.give_ring(head);
        t.highs[head.place][head.next_high] = tick;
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
      t.give_ring(head);
    }
    t.points[head.place][head.next] = Point{price, tick};
    head.last = price;
    head.next = static_cast<std::uint8_t>((head.next + 1) % kHistoryPrices);
    head.count = static_cast<std::uint8_t>(std::min<std::size_t>(head.count + 1, kHistoryPrices));
  }
}

std::optional<SymbolHistory> PriceHistory::find(std::string_view sym) const {
  const Table& t = *table_;
  const Head* head = t.heads.find(sym);
  if (head == nullptr) return std::nullopt;
  SymbolHistory out;
  if (head->next_high == kNoRing) {
    if (head->count == 1) out.prices.push_back(PricePoint{head->last, t.moment(head->place)});
    return out;
  }
  const Points& points = t.points[head->place];
  const Highs& highs = t.highs[head->place];
  out.prices.reserve(head->count);
  for (std::size_t i = 0; i < head->count; ++i) {
    const Point& p = points[(head->next + kHistoryPrices - head->count + i) % kHistoryPrices];
    out.prices.push_back(PricePoint{p.price, t.moment(p.tick)});
  }
  for (std::size_t i = 1; i <= head->highs; ++i) {
    out.highs.push_back(t.moment(highs[(head->next_high + kHistoryHighs - i) % kHistoryHighs]));
  }
  return out;
}

std::size_t PriceHistory::size() const { return table_->heads.size(); }

}  // namespace tickerloom
