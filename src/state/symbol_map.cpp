#include "state/symbol_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include <boost/unordered/unordered_flat_map.hpp>

namespace tickerloom {
namespace {

// The slot of a symbol without a row.
constexpr std::uint32_t kNoSlot = UINT32_MAX;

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

struct SymbolMap::SectorNumbers {
  boost::unordered_flat_map<std::string, std::uint32_t, TextHash, std::equal_to<>> by_name;
};

std::uint64_t symbol_prefix(std::string_view sym) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, sym.data(), std::min<std::size_t>(sym.size(), 8));
  std::uint64_t prefix = 0;
  for (unsigned char b : bytes) prefix = prefix << 8 | b;
  return prefix;
}

SymbolMap::SymbolMap() : sector_numbers_(std::make_unique<SectorNumbers>()) {}

SymbolMap::~SymbolMap() = default;

std::optional<std::size_t> SymbolMap::slot_of(std::string_view sym) const {
  const std::optional<SymbolId> id = table_.find(sym);
  if (!id || slot_of_id_[*id] == kNoSlot) return std::nullopt;
  return slot_of_id_[*id];
}

std::optional<SymbolRow> SymbolMap::find(std::string_view sym) const {
  const std::optional<std::size_t> slot = slot_of(sym);
  if (!slot) return std::nullopt;
  return row(*slot);
}

void SymbolMap::row_into(std::size_t slot, SymbolRow& out) const {
  figures_into(slot, out);
  if (const std::optional<std::string_view> n = name(slot)) {
    assign_text(out.name, *n);
  } else {
    out.name.reset();
  }
  if (columns_.sector[slot] == kNoSector) {
    out.sector.reset();
  } else {
    assign_text(out.sector, sectors_[columns_.sector[slot]]);
  }
}

void SymbolMap::figures_into(std::size_t slot, SymbolRow& out) const {
  const Stored& s = stored_[slot];
  const ViewColumns& c = columns_;
  out.sym.assign(sym(slot));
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
  out.tc = c.tc[slot];
  out.vpm = c.vpm[slot];
}

void SymbolMap::assign_rows(std::span<const SymbolRow> rows) {
  for (const Stored& s : stored_) slot_of_id_[s.id] = kNoSlot;
  stored_.clear();  // every store here keeps its room for the new rows
  for_each_column(columns_, [](auto& column, auto) { column.clear(); });
  texts_.clear();
  sectors_.clear();
  sector_numbers_->by_name.clear();
  // Room for all of a first snapshot at once, and no more.
  table_.reserve(rows.size());
  stored_.reserve(rows.size());
  for_each_column(columns_, [&rows](auto& column, auto) { column.reserve(rows.size()); });
  std::size_t names = 0;
  for (const SymbolRow& row : rows) names += row.name ? row.name->size() : 0;
  texts_.reserve(names);
  row_ids_.clear();
  for (const SymbolRow& row : rows) {
    row_ids_.push_back(table_.add(row.sym));
    put(row_ids_.back(), row);
  }
  compact_texts_if_worth_it();  // only when the message named a symbol twice
  ++version_;
}

void SymbolMap::update_rows(std::span<const SymbolRow> rows) {
  // All lookups first, then all writes: scattered rows are cold, and lookups of rows apart
  // from one another overlap their waits on memory where a write between them would not.
  row_ids_.clear();
  for (const SymbolRow& row : rows) row_ids_.push_back(table_.add(row.sym));
  for (std::size_t i = 0; i < rows.size(); ++i) put(row_ids_[i], rows[i]);
  compact_texts_if_worth_it();
  ++version_;
}

void SymbolMap::put(SymbolId id, const SymbolRow& row) {
  if (id >= slot_of_id_.size()) slot_of_id_.resize(id + 1, kNoSlot);
  std::uint32_t& slot = slot_of_id_[id];
  const std::string_view name = row.name ? std::string_view(*row.name) : std::string_view();
  if (slot == kNoSlot) {
    slot = static_cast<std::uint32_t>(stored_.size());
    stored_.push_back(Stored{.name = texts_.add(name), .id = id});
    for_each_column(columns_, [](auto& column, auto blank) { column.push_back(blank); });
    columns_.sym8[slot] = symbol_prefix(row.sym);
  } else {
    texts_.set_name(stored_[slot].name, name);
  }
  write_fields(slot, row);
}

void SymbolMap::write_fields(std::size_t slot, const SymbolRow& r) {
  Stored& s = stored_[slot];
  std::uint8_t present = r.name ? kHasName : 0;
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

void SymbolMap::compact_texts_if_worth_it() {
  texts_.compact_if_worth_it(stored_.size(), [this](std::size_t slot) -> SymbolTexts::Place& {
    return stored_[slot].name;
  });
}

std::uint32_t SymbolMap::sector_number(std::string_view sector) {
  auto& by_name = sector_numbers_->by_name;
  if (const auto it = by_name.find(sector); it != by_name.end()) return it->second;
  // A feed that keeps naming new sectors grows the table only up to twice the rows.
  if (sectors_.size() >= 2 * stored_.size() + 64) renumber_sectors();
  const auto number = static_cast<std::uint32_t>(sectors_.size());
  by_name.emplace(std::string(sector), number);
  sectors_.emplace_back(sector);
  return number;
}

void SymbolMap::renumber_sectors() {
  std::vector<std::string> old;
  old.swap(sectors_);
  auto& by_name = sector_numbers_->by_name;
  by_name.clear();
  // Runs in the middle of a change: the row whose sector is being numbered gets it after.
  for (std::uint32_t& number : columns_.sector) {
    if (number == kNoSector) continue;
    const auto [it, fresh] = by_name.try_emplace(old[number], static_cast<std::uint32_t>(sectors_.size()));
    if (fresh) sectors_.push_back(old[number]);
    number = it->second;
  }
}

}  // namespace tickerloom
