#include "state/symbol_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "state/symbol_index.hpp"
#include "state/symbol_map_index.hpp"

namespace tickerloom {
namespace {

// Absent and NaN both order as 0.0 (a NaN that compared "equal to everything" would break
// the strict weak order a sort needs).
double float_column(const std::optional<double>& value) {
  const double v = value.value_or(0.0);
  return std::isnan(v) ? 0.0 : v;
}

// Assigns text to an optional string, keeping the string's storage.
void assign_text(std::optional<std::string>& out, std::string_view text) {
  if (out) {
    out->assign(text);
  } else {
    out.emplace(text);
  }
}

// Calls f with every view column and the value a new slot of it starts with, so that one
// list names them all.
template <class F>
void for_each_column(ViewColumns& c, F f) {
  f(c.last, 0.0);
  f(c.chg, 0.0);
  f(c.gap, 0.0);
  f(c.vol, std::int64_t{0});
  f(c.tc, std::int64_t{0});
  f(c.vpm, std::int64_t{0});
  f(c.hodc, std::uint32_t{0});
  f(c.sym8, std::uint64_t{0});
  f(c.dvol, 0.0);
  f(c.has_chg, kChgAbsent);
  f(c.sector, kNoSector);
}

}  // namespace

std::uint64_t symbol_prefix(std::string_view sym) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, sym.data(), std::min<std::size_t>(sym.size(), 8));
  std::uint64_t prefix = 0;
  for (unsigned char b : bytes) prefix = prefix << 8 | b;
  return prefix;
}

std::optional<std::size_t> SymbolMap::slot_of(std::string_view sym) const {
  return index_->find(sym);
}

std::optional<SymbolRow> SymbolMap::find(std::string_view sym) const {
  const std::optional<std::size_t> slot = slot_of(sym);
  if (!slot) return std::nullopt;
  return row(*slot);
}

SymbolRow SymbolMap::at(std::string_view sym) const {
  const std::optional<std::size_t> slot = slot_of(sym);
  if (!slot) throw std::out_of_range("no row for this symbol");
  return row(*slot);
}

void SymbolMap::row_into(std::size_t slot, SymbolRow& out) const {
  const Stored& s = stored_[slot];
  const ViewColumns& c = columns_;
  out.sym.assign(sym(slot));
  if (const std::optional<std::string_view> n = name(slot)) {
    assign_text(out.name, *n);
  } else {
    out.name.reset();
  }
  out.last = c.last[slot];
  switch (c.has_chg[slot]) {
    case kChgAbsent:
      out.chg.reset();
      break;
    case kChgNaN:
      out.chg = std::numeric_limits<double>::quiet_NaN();
      break;
    default:
      out.chg = c.chg[slot];
  }
  out.vol = c.vol[slot];
  out.rvol = (s.present & kHasRvol) != 0 ? std::optional<double>(s.rvol) : std::nullopt;
  out.float_shares = (s.present & kHasFloat) != 0 ? std::optional<std::int64_t>(s.float_shares) : std::nullopt;
  if ((s.present & kHasGap) == 0) {
    out.gap.reset();
  } else {
    out.gap = (s.present & kGapNaN) != 0 ? std::numeric_limits<double>::quiet_NaN() : c.gap[slot];
  }
  out.hod = s.hod;
  out.hodc = c.hodc[slot];
  out.dvol = c.dvol[slot];
  out.mcap = (s.present & kHasMcap) != 0 ? std::optional<double>(s.mcap) : std::nullopt;
  if (c.sector[slot] == kNoSector) {
    out.sector.reset();
  } else {
    assign_text(out.sector, sectors_[c.sector[slot]]);
  }
  out.tc = c.tc[slot];
  out.vpm = c.vpm[slot];
}

SymbolMap::SymbolMap() : index_(std::make_unique<Index>(this)) {}

SymbolMap::SymbolMap(const SymbolMap& other)
    : stored_(other.stored_),
      texts_(other.texts_),
      index_(std::make_unique<Index>(this)),
      columns_(other.columns_),
      prefix_is_symbol_(other.prefix_is_symbol_),
      sectors_(other.sectors_),
      version_(other.version_) {
  index_->reserve(stored_.size());
  for (std::size_t slot = 0; slot < stored_.size(); ++slot) index_->insert(slot);
  index_->sector_numbers = other.index_->sector_numbers;
}

SymbolMap::SymbolMap(SymbolMap&& other) noexcept : SymbolMap() { *this = std::move(other); }

SymbolMap::~SymbolMap() = default;

SymbolMap& SymbolMap::operator=(const SymbolMap& other) {
  if (this == &other) return *this;
  return *this = SymbolMap(other);
}

SymbolMap& SymbolMap::operator=(SymbolMap&& other) noexcept {
  const std::uint64_t version = std::max(version_, other.version_) + 1;
  stored_ = std::move(other.stored_);
  texts_ = std::move(other.texts_);
  std::swap(index_, other.index_);
  index_->owner = this;
  other.index_->owner = &other;
  columns_ = std::move(other.columns_);
  prefix_is_symbol_ = std::move(other.prefix_is_symbol_);
  sectors_ = std::move(other.sectors_);
  other.clear_storage();  // left empty, with our old index's buckets
  version_ = version;
  other.version_ = version;  // its content changed as well
  return *this;
}

bool SymbolMap::operator==(const SymbolMap& other) const {
  if (size() != other.size()) return false;
  for (std::size_t slot = 0; slot < size(); ++slot) {
    const std::optional<std::size_t> theirs = other.slot_of(sym(slot));
    if (!theirs || !(other.row(*theirs) == row(slot))) return false;
  }
  return true;
}

void SymbolMap::insert_or_assign(std::string_view, const SymbolRow& row) {
  put(row);
  compact_texts_if_worth_it();
  ++version_;
}

bool SymbolMap::emplace(std::string_view, const SymbolRow& row) {
  if (contains(row.sym)) return false;
  put(row);
  ++version_;
  return true;
}

std::size_t SymbolMap::erase(std::string_view sym) {
  const std::optional<std::uint32_t> slot = index_->find(sym);
  if (!slot) return 0;
  remove_slot(*slot);
  compact_texts_if_worth_it();
  ++version_;
  return 1;
}

void SymbolMap::clear() {
  clear_storage();
  ++version_;
}

void SymbolMap::clear_storage() {
  stored_.clear();
  texts_.clear();  // keeps its room, like the records and the index
  index_->slots.clear();
  index_->sector_numbers.clear();
  sectors_.clear();
  resize_columns(0);
}

void SymbolMap::assign_rows(std::span<const SymbolRow> rows) {
  clear_storage();
  index_->reserve(rows.size());
  std::size_t text = 0;
  for (const SymbolRow& row : rows) text += row.sym.size() + (row.name ? row.name->size() : 0);
  texts_.reserve(text);
  // Every slot is made at once and the unused ones (a symbol named twice) dropped after.
  stored_.resize(rows.size());
  resize_columns(rows.size());
  std::size_t count = 0;
  for (const SymbolRow& row : rows) {
    // Each row is written into the next slot and indexed there, one probe of the index; only
    // a symbol named a second time finds its first slot taken, and goes there instead.
    const std::size_t slot = count;
    start_slot(slot, row);
    if (const std::optional<std::uint32_t> first = index_->insert_new(slot)) {
      texts_.drop(stored_[slot].texts);
      write_name(*first, row);
      write_fields(*first, row);
      continue;
    }
    ++count;
    write_fields(slot, row);
  }
  stored_.resize(count);
  resize_columns(count);
  compact_texts_if_worth_it();  // only when the message named a symbol twice
  ++version_;
}

void SymbolMap::update_rows(std::span<const SymbolRow> rows) {
  // Fast path for the market open: an update's rows sit on slots scattered over the map, each
  // a wait on memory for its index entry, its record and its texts. The slots are looked up
  // first, all in one short loop, whose lookups the processor overlaps; then each row's
  // record and texts are fetched kAhead rows before it is written, so those waits overlap too
  // (500 rows over 10,000 symbols).
  constexpr std::size_t kAhead = 16;
  constexpr std::uint32_t kUnknown = UINT32_MAX;
  const std::size_t n = rows.size();
  ahead_.resize(n);
  for (std::size_t i = 0; i < n; ++i) ahead_[i] = index_->find(rows[i].sym).value_or(kUnknown);
  const auto fetch_record = [this](std::size_t i) {
    if (ahead_[i] == kUnknown) return;
    // Both lines a record may span: 48 bytes do not divide a line.
    const char* record = reinterpret_cast<const char*>(&stored_[ahead_[i]]);
    __builtin_prefetch(record, 1);
    __builtin_prefetch(record + sizeof(Stored) - 1, 1);
  };
  // Half as far ahead, where its record has arrived: the name the record points at.
  const auto fetch_name = [this](std::size_t i) {
    if (ahead_[i] == kUnknown) return;
    __builtin_prefetch(texts_.name(stored_[ahead_[i]].texts).data(), 0);
  };
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) fetch_record(i);
  for (std::size_t i = 0; i < std::min(n, kAhead / 2); ++i) fetch_name(i);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) fetch_record(i + kAhead);
    if (i + kAhead / 2 < n) fetch_name(i + kAhead / 2);
    // A symbol not found ahead may have been added by an earlier row of this update.
    put(rows[i], ahead_[i] == kUnknown ? std::nullopt : std::optional<std::size_t>(ahead_[i]));
  }
  compact_texts_if_worth_it();
  ++version_;
}

std::size_t SymbolMap::put(const SymbolRow& row, std::optional<std::size_t> known) {
  if (!known) known = index_->find(row.sym);
  if (known) {
    write_name(*known, row);
    write_fields(*known, row);
    return *known;
  }
  const std::size_t slot = stored_.size();
  stored_.emplace_back();
  resize_columns(slot + 1);
  start_slot(slot, row);
  index_->insert(slot);
  write_fields(slot, row);
  return slot;
}

void SymbolMap::start_slot(std::size_t slot, const SymbolRow& row) {
  columns_.sym8[slot] = symbol_prefix(row.sym);
  prefix_is_symbol_[slot] = fits_prefix(row.sym) ? 1 : 0;
  Stored& s = stored_[slot];
  s.texts = texts_.add(row.sym, row.name ? std::string_view(*row.name) : std::string_view());
  s.present = row.name ? kHasName : 0;
}

void SymbolMap::write_fields(std::size_t slot, const SymbolRow& r) {
  Stored& s = stored_[slot];
  std::uint8_t present = s.present & kHasName;
  s.rvol = r.rvol.value_or(0.0);
  s.hod = r.hod;
  s.mcap = r.mcap.value_or(0.0);
  s.float_shares = r.float_shares.value_or(0);
  if (r.rvol) present |= kHasRvol;
  if (r.float_shares) present |= kHasFloat;
  if (r.mcap) present |= kHasMcap;
  if (r.gap) present |= std::isnan(*r.gap) ? kHasGap | kGapNaN : kHasGap;
  s.present = present;
  // Only a sector name new to the table adds to it; the lookup never reads the row's old name.
  columns_.sector[slot] = r.sector ? sector_number(*r.sector) : kNoSector;
  columns_.dvol[slot] = r.dvol;
  columns_.has_chg[slot] = !r.chg ? kChgAbsent : std::isnan(*r.chg) ? kChgNaN : kChgNumber;
  columns_.last[slot] = r.last;
  columns_.chg[slot] = float_column(r.chg);
  columns_.gap[slot] = float_column(r.gap);
  columns_.vol[slot] = r.vol;
  columns_.tc[slot] = r.tc;
  columns_.vpm[slot] = r.vpm;
  columns_.hodc[slot] = r.hodc;
}

void SymbolMap::write_name(std::size_t slot, const SymbolRow& row) {
  Stored& s = stored_[slot];
  texts_.set_name(s.texts, row.sym, row.name ? std::string_view(*row.name) : std::string_view());
  s.present = row.name ? s.present | kHasName : s.present & static_cast<std::uint8_t>(~kHasName);
}

void SymbolMap::compact_texts_if_worth_it() {
  texts_.compact_if_worth_it(stored_.size(), [this](std::size_t slot) -> SymbolTexts::Place& {
    return stored_[slot].texts;
  });
}

void SymbolMap::remove_slot(std::size_t slot) {
  const std::size_t last = stored_.size() - 1;
  index_->erase(sym(slot));
  texts_.drop(stored_[slot].texts);
  if (slot != last) {
    // The last row moves into the freed slot; its index entry follows it.
    index_->erase(sym(last));
    stored_[slot] = stored_[last];
    for_each_column(columns_, [slot, last](auto& column, auto) { column[slot] = column[last]; });
    prefix_is_symbol_[slot] = prefix_is_symbol_[last];
    index_->insert(slot);
  }
  stored_.pop_back();
  resize_columns(last);
}

void SymbolMap::resize_columns(std::size_t n) {
  for_each_column(columns_, [n](auto& column, auto blank) { column.resize(n, blank); });
  prefix_is_symbol_.resize(n);
}

std::uint32_t SymbolMap::sector_number(std::string_view sector) {
  if (const auto it = index_->sector_numbers.find(sector); it != index_->sector_numbers.end()) return it->second;
  // A feed that keeps naming new sectors grows the table only up to twice the rows.
  if (sectors_.size() >= 2 * stored_.size() + 64) renumber_sectors();
  const auto number = static_cast<std::uint32_t>(sectors_.size());
  index_->sector_numbers.emplace(std::string(sector), number);
  sectors_.emplace_back(sector);
  return number;
}

void SymbolMap::renumber_sectors() {
  std::vector<std::string> old;
  old.swap(sectors_);
  index_->sector_numbers.clear();
  // Runs in the middle of a change: the row whose sector is being numbered gets it after.
  for (std::uint32_t& number : columns_.sector) {
    if (number == kNoSector) continue;
    const auto [it, fresh] = index_->sector_numbers.try_emplace(old[number], static_cast<std::uint32_t>(sectors_.size()));
    if (fresh) sectors_.push_back(old[number]);
    number = it->second;
  }
}

}  // namespace tickerloom
