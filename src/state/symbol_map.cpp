#include "state/symbol_map.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "state/symbol_index.hpp"

namespace tickerloom {
namespace {

// Absent and NaN both order as 0.0 (a NaN that compared "equal to everything" would break
// the strict weak order a sort needs).
double float_column(const std::optional<double>& value) {
  const double v = value.value_or(0.0);
  return std::isnan(v) ? 0.0 : v;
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

struct SymbolMap::Index {
  SymbolIndex<std::uint32_t> slots;  // symbol -> slot
  boost::unordered_flat_map<std::string, std::uint32_t, TextHash, std::equal_to<>> sector_numbers;
};

std::uint64_t symbol_prefix(std::string_view sym) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, sym.data(), std::min<std::size_t>(sym.size(), 8));
  std::uint64_t prefix = 0;
  for (unsigned char b : bytes) prefix = prefix << 8 | b;
  return prefix;
}

const SymbolRow* SymbolMap::find(std::string_view sym) const {
  const std::uint32_t* slot = index_->slots.find(sym);
  return slot == nullptr ? nullptr : &rows_[*slot];
}

const SymbolRow& SymbolMap::at(std::string_view sym) const {
  const SymbolRow* row = find(sym);
  if (row == nullptr) throw std::out_of_range("no row for this symbol");
  return *row;
}

SymbolMap::SymbolMap() : index_(std::make_unique<Index>()) {}

SymbolMap::SymbolMap(const SymbolMap& other)
    : rows_(other.rows_),
      index_(std::make_unique<Index>(*other.index_)),
      columns_(other.columns_),
      sectors_(other.sectors_),
      version_(other.version_) {}

SymbolMap::SymbolMap(SymbolMap&& other) noexcept : SymbolMap() { *this = std::move(other); }

SymbolMap::~SymbolMap() = default;

SymbolMap& SymbolMap::operator=(const SymbolMap& other) {
  if (this == &other) return *this;
  return *this = SymbolMap(other);
}

SymbolMap& SymbolMap::operator=(SymbolMap&& other) noexcept {
  const std::uint64_t version = std::max(version_, other.version_) + 1;
  rows_ = std::move(other.rows_);
  std::swap(index_, other.index_);
  columns_ = std::move(other.columns_);
  sectors_ = std::move(other.sectors_);
  other.clear_storage();  // left empty, with our old index's buckets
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
  const std::uint32_t* slot = index_->slots.find(sym);
  if (slot == nullptr) return 0;
  remove_slot(*slot);
  ++version_;
  return 1;
}

void SymbolMap::clear() {
  clear_storage();
  ++version_;
}

void SymbolMap::clear_storage() {
  rows_.clear();
  index_->slots.clear();  // keeps its room
  index_->sector_numbers.clear();
  sectors_.clear();
  resize_columns(0);
}

void SymbolMap::assign_rows(std::vector<SymbolRow>& rows, std::size_t count) {
  // The message's records become the rows and the old rows the caller's spares; the index
  // and the columns are built afresh for them. That costs less than finding each symbol's
  // old slot and copying the new row into it.
  rows_.swap(rows);
  for (std::size_t i = count; i < rows_.size(); ++i) rows.push_back(std::move(rows_[i]));  // spares stay spares
  rows_.resize(count);
  index_all();
  ++version_;
}

void SymbolMap::update_rows(std::span<SymbolRow> rows) {
  // Fast path for the market open: an update's rows sit on slots scattered over the map, each
  // a wait on memory; fetching the stored rows of the next batch ahead lets the waits overlap
  // (500 rows over 10,000 symbols with cold caches: 252 -> 164 us).
  constexpr std::size_t kAhead = 32;
  const auto fetch = [this](const SymbolRow& row) {
    if (const std::uint32_t* slot = index_->slots.find(row.sym)) {
      // Every cache line the row touches: rows are not aligned to lines, so a row spans one
      // more line than its size fills.
      const auto begin = reinterpret_cast<std::uintptr_t>(&rows_[*slot]);
      for (std::uintptr_t line = begin & ~std::uintptr_t{63}; line < begin + sizeof(SymbolRow); line += 64) {
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
      }
    }
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i % kAhead == 0) {
      // The first batch fetches itself and the next; every later one the one after it.
      for (std::size_t j = i == 0 ? 0 : i + kAhead; j < std::min(rows.size(), i + 2 * kAhead); ++j) fetch(rows[j]);
    }
    put(rows[i]);
  }
  ++version_;
}

void SymbolMap::index_all() {
  const std::size_t n = rows_.size();
  index_->slots.clear();
  index_->slots.reserve(n);
  index_->sector_numbers.clear();
  sectors_.clear();
  resize_columns(n);
  std::vector<std::size_t> dropped;  // slots whose content went to an earlier slot of their symbol
  for (std::size_t slot = 0; slot < n; ++slot) {
    const auto [earlier_slot, fresh] = index_->slots.try_emplace(rows_[slot].sym, static_cast<std::uint32_t>(slot));
    if (fresh) {
      write_columns(slot);
      continue;
    }
    const std::size_t earlier = *earlier_slot;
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
  index_all();
}

std::size_t SymbolMap::put(SymbolRow& row) {
  const auto [found, fresh] = index_->slots.try_emplace(row.sym, static_cast<std::uint32_t>(rows_.size()));
  const std::size_t slot = *found;
  if (fresh) {
    rows_.emplace_back();
    std::swap(rows_.back(), row);
    resize_columns(slot + 1);
    write_columns(slot);
  } else {
    const bool changed = sector_changed(slot, row);
    take_row(rows_[slot], row);
    write_columns(slot, changed);
  }
  return slot;
}

bool SymbolMap::sector_changed(std::size_t slot, const SymbolRow& row) const {
  // Not by the stored name: its bytes may lie anywhere on the heap (a record's string keeps
  // the storage of the longest text it held), a wait on memory for each row at the market
  // open. The new name's number is looked up instead, in a small table always in the cache.
  if (!row.sector) return columns_.sector[slot] != kNoSector;
  const auto it = index_->sector_numbers.find(*row.sector);
  return it == index_->sector_numbers.end() || it->second != columns_.sector[slot];
}

void SymbolMap::remove_slot(std::size_t slot) {
  const std::size_t last = rows_.size() - 1;
  index_->slots.erase(rows_[slot].sym);
  if (slot != last) {
    // The last row moves into the freed slot; its index entry follows it.
    *index_->slots.find(rows_[last].sym) = static_cast<std::uint32_t>(slot);
    std::swap(rows_[slot], rows_[last]);
    write_columns(slot);
  }
  rows_.pop_back();
  resize_columns(last);
}

void SymbolMap::write_columns(std::size_t slot, bool sector_changed) {
  const SymbolRow& r = rows_[slot];
  if (sector_changed) columns_.sector[slot] = r.sector ? sector_number(*r.sector) : kNoSector;
  columns_.dvol[slot] = r.dvol;
  columns_.has_chg[slot] = !r.chg ? kChgAbsent : std::isnan(*r.chg) ? kChgNaN : kChgNumber;
  columns_.last[slot] = r.last;
  columns_.chg[slot] = float_column(r.chg);
  columns_.gap[slot] = float_column(r.gap);
  columns_.vol[slot] = r.vol;
  columns_.tc[slot] = r.tc;
  columns_.vpm[slot] = r.vpm;
  columns_.hodc[slot] = r.hodc;
  columns_.sym8[slot] = symbol_prefix(r.sym);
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
  columns_.dvol.resize(n);
  columns_.has_chg.resize(n);
  columns_.sector.resize(n, kNoSector);
}

std::uint32_t SymbolMap::sector_number(const std::string& sector) {
  if (const auto it = index_->sector_numbers.find(sector); it != index_->sector_numbers.end()) return it->second;
  // A feed that keeps naming new sectors grows the table only up to twice the rows.
  if (sectors_.size() >= 2 * rows_.size() + 64) renumber_sectors();
  const auto number = static_cast<std::uint32_t>(sectors_.size());
  index_->sector_numbers.emplace(sector, number);
  sectors_.push_back(sector);
  return number;
}

void SymbolMap::renumber_sectors() {
  index_->sector_numbers.clear();
  sectors_.clear();
  for (std::size_t slot = 0; slot < columns_.sector.size(); ++slot) {
    const SymbolRow& r = rows_[slot];
    // Runs in the middle of a change: the row whose sector is being numbered gets it after.
    if (!r.sector || columns_.sector[slot] == kNoSector) continue;
    const auto [it, fresh] = index_->sector_numbers.try_emplace(*r.sector, static_cast<std::uint32_t>(sectors_.size()));
    if (fresh) sectors_.push_back(*r.sector);
    columns_.sector[slot] = it->second;
  }
}

}  // namespace tickerloom
