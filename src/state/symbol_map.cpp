#include "state/symbol_map.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

namespace tickerloom {
namespace {

// Absent and NaN both order as 0.0 (a NaN that compared "equal to everything" would break
// the strict weak order a sort needs).
double float_column(const std::optional<double>& value) {
  const double v = value.value_or(0.0);
  return std::isnan(v) ? 0.0 : v;
}

// The symbol's 8-byte prefix and its length, mixed by splitmix64's finaliser, with any bytes
// past the first 8 folded in: a symbol of up to 8 bytes, the usual kind, hashes from its
// prefix alone.
std::uint64_t hash_symbol(std::string_view sym, std::uint64_t prefix) {
  std::uint64_t h = prefix + sym.size() * 0x9e3779b97f4a7c15ull;
  if (sym.size() > 8) h ^= std::hash<std::string_view>{}(sym.substr(8));
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}


// A bucket's tag: 24 bits of the hash and the symbol's length (capped at 255). With the
// symbol's 8-byte prefix it tells a symbol of up to 8 bytes exactly, without reading its row.
std::uint32_t tag_of(std::uint64_t hash, std::size_t length) {
  return static_cast<std::uint32_t>(hash >> 40) << 8 | static_cast<std::uint32_t>(std::min<std::size_t>(length, 255));
}

// Takes incoming's content into stored, which holds the same symbol, and leaves incoming
// with stored's old strings (their storage is reused by the next parse into that record).
// Cheaper than swapping whole records: only the strings are exchanged.
void take_row(SymbolRow& stored, SymbolRow& incoming) {
  stored.name.swap(incoming.name);
  stored.sector.swap(incoming.sector);
  stored.last = incoming.last;
  stored.chg = incoming.chg;
  stored.vol = incoming.vol;
  stored.rvol = incoming.rvol;
  stored.float_shares = incoming.float_shares;
  stored.gap = incoming.gap;
  stored.hod = incoming.hod;
  stored.hodc = incoming.hodc;
  stored.dvol = incoming.dvol;
  stored.mcap = incoming.mcap;
  stored.tc = incoming.tc;
  stored.vpm = incoming.vpm;
}

}  // namespace

std::uint64_t symbol_prefix(std::string_view sym) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, sym.data(), std::min<std::size_t>(sym.size(), 8));
  std::uint64_t prefix = 0;
  for (unsigned char b : bytes) prefix = prefix << 8 | b;
  return prefix;
}

std::size_t SymbolMap::probe(std::string_view sym, std::uint64_t prefix, std::uint64_t hash) const {
  const std::size_t mask = table_.size() - 1;
  const std::uint32_t tag = tag_of(hash, sym.size());
  const std::uint64_t* prefixes = columns_.sym8.data();
  for (std::size_t b = hash & mask;; b = (b + 1) & mask) {
    const Bucket& bucket = table_[b];
    if (bucket.slot_plus_one == 0) return b;
    if (bucket.tag != tag) continue;
    const std::size_t slot = bucket.slot_plus_one - 1;
    if (prefixes[slot] == prefix && (sym.size() <= 8 || rows_[slot].sym == sym)) return b;
  }
}

std::uint64_t SymbolMap::slot_hash(std::size_t slot) const { return hash_symbol(rows_[slot].sym, columns_.sym8[slot]); }

std::size_t SymbolMap::slot_bucket(std::size_t slot) const {
  return probe(rows_[slot].sym, columns_.sym8[slot], slot_hash(slot));
}

std::size_t SymbolMap::lookup_bucket(std::string_view sym) const {
  const std::uint64_t prefix = symbol_prefix(sym);
  return probe(sym, prefix, hash_symbol(sym, prefix));
}

void SymbolMap::reserve_index(std::size_t symbols) {
  if (symbols * 4 <= table_.size() * 3) return;
  clear_index(symbols);
  for (std::size_t slot = 0; slot < rows_.size(); ++slot) {
    table_[slot_bucket(slot)] = Bucket{tag_of(slot_hash(slot), rows_[slot].sym.size()), static_cast<std::uint32_t>(slot + 1)};
  }
}

void SymbolMap::erase_bucket(std::size_t b) {
  const std::size_t mask = table_.size() - 1;
  std::size_t hole = b;
  for (std::size_t next = (b + 1) & mask; table_[next].slot_plus_one != 0; next = (next + 1) & mask) {
    // A bucket may move back into the hole only if its home is not inside (hole, next].
    const std::size_t home = slot_hash(table_[next].slot_plus_one - 1) & mask;
    const bool home_after_hole = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (home_after_hole) continue;
    table_[hole] = table_[next];
    hole = next;
  }
  table_[hole] = Bucket{};
}

const SymbolRow* SymbolMap::find(std::string_view sym) const {
  if (table_.empty()) return nullptr;
  const Bucket& bucket = table_[lookup_bucket(sym)];
  return bucket.slot_plus_one == 0 ? nullptr : &rows_[bucket.slot_plus_one - 1];
}

const SymbolRow& SymbolMap::at(std::string_view sym) const {
  const SymbolRow* row = find(sym);
  if (row == nullptr) throw std::out_of_range("no row for this symbol");
  return *row;
}

SymbolMap& SymbolMap::operator=(const SymbolMap& other) {
  if (this == &other) return *this;
  return *this = SymbolMap(other);
}

SymbolMap& SymbolMap::operator=(SymbolMap&& other) noexcept {
  const std::uint64_t version = std::max(version_, other.version_) + 1;
  rows_ = std::move(other.rows_);
  table_ = std::move(other.table_);
  columns_ = std::move(other.columns_);
  hashes_ = std::move(other.hashes_);
  version_ = version;
  other.version_ = version;  // its content changed as well
  return *this;
}

bool SymbolMap::operator==(const SymbolMap& other) const {
  if (size() != other.size()) return false;
  for (const SymbolRow& row : rows_) {
    const SymbolRow* theirs = other.find(row.sym);
    if (theirs == nullptr || !(*theirs == row)) return false;
  }
  return true;
}

void SymbolMap::insert_or_assign(std::string_view, SymbolRow row) {
  put(row);
  ++version_;
}

bool SymbolMap::emplace(std::string_view, SymbolRow row) {
  if (contains(row.sym)) return false;
  put(row);
  ++version_;
  return true;
}

std::size_t SymbolMap::erase(std::string_view sym) {
  if (table_.empty()) return 0;
  const Bucket bucket = table_[lookup_bucket(sym)];
  if (bucket.slot_plus_one == 0) return 0;
  remove_slot(bucket.slot_plus_one - 1);
  ++version_;
  return 1;
}

void SymbolMap::clear() {
  rows_.clear();
  std::fill(table_.begin(), table_.end(), Bucket{});  // keeps the bucket array
  resize_columns(0);
  ++version_;
}

void SymbolMap::assign_rows(std::vector<SymbolRow>& rows, std::size_t count) {
  // The message's records become the rows and the old rows the caller's spares; the index
  // and the columns are built afresh for them. That costs less than finding each symbol's
  // old slot and copying the new row into it.
  rows_.swap(rows);
  for (std::size_t i = count; i < rows_.size(); ++i) rows.push_back(std::move(rows_[i]));  // spares stay spares
  rows_.resize(count);
  clear_index(count);
  index_all();
  ++version_;
}

void SymbolMap::update_rows(std::span<SymbolRow> rows) {
  reserve_index(rows_.size() + rows.size());
  put_all(rows);
  ++version_;
}

// The index is too big to stay in cache next to a large message, and each lookup would wait
// for its bucket: hash every symbol first, then fetch the buckets a few rows ahead.
constexpr std::size_t kAhead = 8;

void SymbolMap::put_all(std::span<SymbolRow> rows) {
  hashes_.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) hashes_[i] = hash_symbol(rows[i].sym, symbol_prefix(rows[i].sym));
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i + kAhead < rows.size()) __builtin_prefetch(&table_[hashes_[i + kAhead] & mask]);
    put(rows[i], hashes_[i]);
  }
}

void SymbolMap::clear_index(std::size_t symbols) {
  std::size_t size = std::max<std::size_t>(table_.size(), 16);
  while (symbols * 4 > size * 3) size *= 2;
  table_.assign(size, Bucket{});
}

void SymbolMap::index_all() {
  const std::size_t n = rows_.size();
  resize_columns(n);
  hashes_.resize(n);
  for (std::size_t slot = 0; slot < n; ++slot) {
    columns_.sym8[slot] = symbol_prefix(rows_[slot].sym);
    hashes_[slot] = hash_symbol(rows_[slot].sym, columns_.sym8[slot]);
  }
  const std::size_t mask = table_.size() - 1;
  std::vector<std::size_t> dropped;  // slots whose content went to an earlier slot of their symbol
  for (std::size_t slot = 0; slot < n; ++slot) {
    if (slot + kAhead < n) __builtin_prefetch(&table_[hashes_[slot + kAhead] & mask]);
    write_view_columns(slot);
    Bucket& bucket = table_[probe(rows_[slot].sym, columns_.sym8[slot], hashes_[slot])];
    if (bucket.slot_plus_one == 0) {
      bucket = Bucket{tag_of(hashes_[slot], rows_[slot].sym.size()), static_cast<std::uint32_t>(slot + 1)};
      continue;
    }
    const std::size_t earlier = bucket.slot_plus_one - 1;
    std::swap(rows_[earlier], rows_[slot]);
    write_columns(earlier);
    dropped.push_back(slot);
  }
  if (dropped.empty()) return;
  // A symbol came more than once (not seen in a sane feed): close the gaps and index again.
  std::size_t kept = 0;
  for (std::size_t slot = 0, d = 0; slot < n; ++slot) {
    if (d < dropped.size() && dropped[d] == slot) {
      ++d;
      continue;
    }
    if (kept != slot) rows_[kept] = std::move(rows_[slot]);
    ++kept;
  }
  rows_.resize(kept);
  clear_index(kept);
  index_all();
}

std::size_t SymbolMap::put(SymbolRow& row) {
  reserve_index(rows_.size() + 1);
  return put(row, hash_symbol(row.sym, symbol_prefix(row.sym)));
}

std::size_t SymbolMap::put(SymbolRow& row, std::uint64_t hash) {
  Bucket& bucket = table_[probe(row.sym, symbol_prefix(row.sym), hash)];
  std::size_t slot;
  if (bucket.slot_plus_one != 0) {
    slot = bucket.slot_plus_one - 1;
    take_row(rows_[slot], row);
  } else {
    slot = rows_.size();
    bucket = Bucket{tag_of(hash, row.sym.size()), static_cast<std::uint32_t>(slot + 1)};
    rows_.emplace_back();
    std::swap(rows_.back(), row);
    resize_columns(slot + 1);
  }
  write_columns(slot);
  return slot;
}

void SymbolMap::remove_slot(std::size_t slot) {
  const std::size_t last = rows_.size() - 1;
  erase_bucket(slot_bucket(slot));
  if (slot != last) {
    // The last row moves into the freed slot; its bucket follows it.
    Bucket& moved = table_[slot_bucket(last)];
    moved.slot_plus_one = static_cast<std::uint32_t>(slot + 1);
    std::swap(rows_[slot], rows_[last]);
    write_columns(slot);
  }
  rows_.pop_back();
  resize_columns(last);
}

void SymbolMap::write_columns(std::size_t slot) {
  write_view_columns(slot);
  columns_.sym8[slot] = symbol_prefix(rows_[slot].sym);
}

void SymbolMap::write_view_columns(std::size_t slot) {
  const SymbolRow& r = rows_[slot];
  columns_.last[slot] = r.last;
  columns_.chg[slot] = float_column(r.chg);
  columns_.gap[slot] = float_column(r.gap);
  columns_.vol[slot] = r.vol;
  columns_.tc[slot] = r.tc;
  columns_.vpm[slot] = r.vpm;
  columns_.hodc[slot] = r.hodc;
}

void SymbolMap::resize_columns(std::size_t n) {
  columns_.last.resize(n);
  columns_.chg.resize(n);
  columns_.gap.resize(n);
  columns_.vol.resize(n);
  columns_.tc.resize(n);
  columns_.vpm.resize(n);
  columns_.hodc.resize(n);
  columns_.sym8.resize(n);
}

}  // namespace tickerloom
