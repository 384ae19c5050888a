#include "state/price_history.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

namespace tickerloom {
namespace {

// One symbol's history, packed: at 10,000 symbols the whole history has about 200 bytes a
// symbol. Moments are counted in kHistoryTick since the history's first moment.
struct Ring {
  std::string sym;
  std::array<float, kHistoryPrices> price{};
  std::array<std::uint32_t, kHistoryPrices> tick{};
  std::array<std::uint32_t, kHistoryHighs> high_tick{};
  std::uint32_t hodc = 0;       // the last hodc seen
  std::uint8_t next = 0;        // where the next price goes
  std::uint8_t count = 0;       // prices held
  std::uint8_t next_high = 0;   // where the next new high goes
  std::uint8_t highs = 0;       // new highs held

  float newest() const { return price[(next + kHistoryPrices - 1) % kHistoryPrices]; }
};

static_assert(kHistoryPrices <= 255 && kHistoryHighs <= 255, "the ring counts are bytes");

// The index holds positions in the ring list and finds them by symbol: 4 bytes an entry
// instead of a second copy of every symbol. Hash and equality read the symbols from the list.
struct RingHash {
  using is_transparent = void;
  const std::vector<Ring>* rings;
  std::size_t operator()(std::string_view sym) const noexcept { return boost::hash<std::string_view>{}(sym); }
  std::size_t operator()(std::uint32_t at) const noexcept { return (*this)(std::string_view((*rings)[at].sym)); }
};

struct RingEqual {
  using is_transparent = void;
  const std::vector<Ring>* rings;
  std::string_view sym(std::uint32_t at) const { return (*rings)[at].sym; }
  bool operator()(std::uint32_t a, std::uint32_t b) const { return sym(a) == sym(b); }
  bool operator()(std::string_view a, std::uint32_t b) const { return a == sym(b); }
  bool operator()(std::uint32_t a, std::string_view b) const { return sym(a) == b; }
};

// The price as kept: a float, so that a ring stays small (its cents are exact up to about
// 130,000); a price beyond the float range is kept as the largest float.
float kept_price(double last) {
  return static_cast<float>(std::min(last, static_cast<double>(std::numeric_limits<float>::max())));
}

}  // namespace

struct PriceHistory::Table {
  Table() : index(0, RingHash{&rings}, RingEqual{&rings}) {}
  Table(const Table& other) : Table() {
    epoch = other.epoch;
    rings = other.rings;
    index.reserve(rings.size());
    for (std::uint32_t i = 0; i < rings.size(); ++i) index.insert(i);
  }
  // The index's hash and equality point at this table's rings: never copied over another.
  Table& operator=(const Table&) = delete;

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

  // The ring of sym, made empty with hodc as its count when sym has none.
  Ring& ring_of(const SymbolRow& row, bool& fresh) {
    const auto it = index.find(std::string_view(row.sym));
    fresh = it == index.end();
    if (!fresh) return rings[*it];
    // A quarter more room at a time rather than double: the list is most of the history's memory.
    if (rings.size() == rings.capacity()) rings.reserve(rings.size() + rings.size() / 4 + 16);
    Ring& ring = rings.emplace_back();
    ring.sym = row.sym;
    ring.hodc = row.hodc;
    index.insert(static_cast<std::uint32_t>(rings.size() - 1));
    return ring;
  }

  std::optional<WallTime> epoch;  // the first moment recorded
  std::vector<Ring> rings;        // one per symbol, in the order first seen
  boost::unordered_flat_set<std::uint32_t, RingHash, RingEqual> index;  // positions in rings by symbol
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
  other.table_->index.clear();
  other.table_->rings.clear();
  other.table_->epoch.reset();
  return *this;
}

void PriceHistory::record(std::span<const SymbolRow> rows, WallTime at, bool dated_highs) {
  Table& t = *table_;
  if (rows.size() > t.rings.capacity()) {
    // A first snapshot: room for all of it at once, and no more.
    t.rings.reserve(rows.size());
    t.index.reserve(rows.size());
  }
  const std::uint32_t tick = t.tick_of(at);
  for (const SymbolRow& row : rows) {
    bool fresh = false;
    Ring& ring = t.ring_of(row, fresh);
    if (!fresh) {
      if (dated_highs && row.hodc > ring.hodc) {
        ring.high_tick[ring.next_high] = tick;
        ring.next_high = static_cast<std::uint8_t>((ring.next_high + 1) % kHistoryHighs);
        ring.highs = static_cast<std::uint8_t>(std::min<std::size_t>(ring.highs + 1, kHistoryHighs));
      }
      ring.hodc = row.hodc;
    }
    if (!(row.last > 0.0)) continue;  // also NaN
    const float price = kept_price(row.last);
    if (ring.count > 0 && ring.newest() == price) continue;
    ring.price[ring.next] = price;
    ring.tick[ring.next] = tick;
    ring.next = static_cast<std::uint8_t>((ring.next + 1) % kHistoryPrices);
    ring.count = static_cast<std::uint8_t>(std::min<std::size_t>(ring.count + 1, kHistoryPrices));
  }
}

std::optional<SymbolHistory> PriceHistory::find(std::string_view sym) const {
  const Table& t = *table_;
  const auto it = t.index.find(sym);
  if (it == t.index.end()) return std::nullopt;
  const Ring& ring = t.rings[*it];
  SymbolHistory out;
  out.prices.reserve(ring.count);
  for (std::size_t i = 0; i < ring.count; ++i) {
    const std::size_t slot = (ring.next + kHistoryPrices - ring.count + i) % kHistoryPrices;
    out.prices.push_back(PricePoint{ring.price[slot], t.moment(ring.tick[slot])});
  }
  for (std::size_t i = 1; i <= ring.highs; ++i) {
    out.highs.push_back(t.moment(ring.high_tick[(ring.next_high + kHistoryHighs - i) % kHistoryHighs]));
  }
  return out;
}

std::size_t PriceHistory::size() const { return table_->rings.size(); }

}  // namespace tickerloom
