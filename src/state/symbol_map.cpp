#include "state/symbol_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include <boost/unordered/unordered_flat_set.hpp>

#include "state/symbol_index.hpp"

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

// Dead text below this is never worth a compaction.
constexpr std::size_t kDeadTextSlack = 64 * 1024;

}  // namespace

// sym -> slot as a set of slots, hashed and compared through the map's own texts: an entry
// takes 4 bytes where a map from the symbol's prefix to its slot takes 16 (at 10,000
// symbols, 77 KiB instead of 262). The functions reach the map through owner, which a move
// of the map sets anew.
struct SymbolMap::Index {
  // A symbol looked up: its prefix worked out once for the hash and every compare.
  struct Key {
    explicit Key(std::string_view sym) : text(sym), prefix(symbol_prefix(sym)), fits(fits_prefix(sym)) {}
    std::string_view text;
    std::uint64_t prefix;
    bool fits;  // the prefix tells it apart from every other symbol
  };
  // Symbols that fit their prefix hash as it; the others as text. Both are mixed by the set.
  static std::size_t hash(const Key& key) noexcept {
    return key.fits ? static_cast<std::size_t>(key.prefix) : TextHash{}(key.text);
  }
  struct SlotHash {
    using is_transparent = void;
    const SymbolMap* const* owner;
    std::size_t operator()(const Key& key) const noexcept { return hash(key); }
    std::size_t operator()(std::uint32_t slot) const noexcept { return hash(Key((*owner)->sym(slot))); }
  };
  // A key fitting its prefix is compared by the prefix column and whether the slot's symbol
  // fits its own, without reading the slot's record or text: a lookup then waits on two
  // lines fewer, and the record is fetched ahead of its row without waiting.
  struct SlotEqual {
    using is_transparent = void;
    const SymbolMap* const* owner;
    // Two slots are equal when they hold one symbol: so an insertion finds a symbol indexed
    // already.
    bool operator()(std::uint32_t a, std::uint32_t b) const noexcept {
      return a == b || (*this)(Key((*owner)->sym(a)), b);
    }
    bool operator()(const Key& key, std::uint32_t slot) const noexcept {
      const SymbolMap& map = **owner;
      if (key.fits) return map.columns_.sym8[slot] == key.prefix && map.prefix_is_symbol_[slot] != 0;
      return map.prefix_is_symbol_[slot] == 0 && map.sym(slot) == key.text;
    }
    bool operator()(std::uint32_t slot, const Key& key) const noexcept { return (*this)(key, slot); }
  };

  explicit Index(const SymbolMap* map) : owner(map), slots(0, SlotHash{&owner}, SlotEqual{&owner}) {}
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // The slot of sym, or none.
  std::optional<std::uint32_t> find(std::string_view sym) const {
    const auto it = slots.find(Key(sym));
    if (it == slots.end()) return std::nullopt;
    return *it;
  }
  // Adds slot, whose symbol must be written already and be in no other slot.
  void insert(std::size_t slot) { slots.insert(static_cast<std::uint32_t>(slot)); }
  // Adds slot, whose symbol must be written already, unless another slot holds that symbol:
  // then that slot, and nothing is added.
  std::optional<std::uint32_t> insert_new(std::size_t slot) {
    const auto [it, added] = slots.insert(static_cast<std::uint32_t>(slot));
    if (added) return std::nullopt;
    return *it;
  }
  // Removes the slot of sym, which must hold it.
  void erase(std::string_view sym) { slots.erase(slots.find(Key(sym))); }
  // Room for n symbols, made only when there is less: a snapshot of a known size grows the
  // index once, and a smaller one never shrinks it.
  void reserve(std::size_t n) {
    if (n > slots.max_load()) slots.reserve(n);
  }

  const SymbolMap* owner;  // the map whose slots these are
  boost::unordered_flat_set<std::uint32_t, SlotHash, SlotEqual> slots;
  boost::unordered_flat_map<std::string, std::uint32_t, TextHash, std::equal_to<>> sector_numbers;
};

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
      text_(other.text_),
      dead_text_(other.dead_text_),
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
  text_ = std::move(other.text_);
  dead_text_ = other.dead_text_;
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
  compact_text_if_worth_it();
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
  compact_text_if_worth_it();
  ++version_;
  return 1;
}

void SymbolMap::clear() {
  clear_storage();
  ++version_;
}

void SymbolMap::clear_storage() {
  stored_.clear();
  text_.clear();  // keeps its room, like the records and the index
  dead_text_ = 0;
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
  text_.reserve(text);
  // Every slot is made at once and the unused ones (a symbol named twice) dropped after.
  stored_.resize(rows.size());
  resize_columns(rows.size());
  std::size_t count = 0;
  for (const SymbolRow& row : rows) {
    // Each row is written into the next slot and indexed there, one probe of the index; only
    // a symbol named a second time finds its first slot taken, and goes there instead.
    const std::size_t slot = count;
    columns_.sym8[slot] = symbol_prefix(row.sym);
    prefix_is_symbol_[slot] = fits_prefix(row.sym) ? 1 : 0;
    write_texts(slot, row, true);
    if (const std::optional<std::uint32_t> first = index_->insert_new(slot)) {
      dead_text_ += stored_[slot].sym_size + stored_[slot].name_size;
      write_texts(*first, row, false);
      write_fields(*first, row);
      continue;
    }
    ++count;
    write_fields(slot, row);
  }
  stored_.resize(count);
  resize_columns(count);
  compact_text_if_worth_it();  // only when the message named a symbol twice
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
    const Stored& s = stored_[ahead_[i]];
    __builtin_prefetch(text_.data() + s.text + s.sym_size, 0);
  };
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) fetch_record(i);
  for (std::size_t i = 0; i < std::min(n, kAhead / 2); ++i) fetch_name(i);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) fetch_record(i + kAhead);
    if (i + kAhead / 2 < n) fetch_name(i + kAhead / 2);
    // A symbol not found ahead may have been added by an earlier row of this update.
    put(rows[i], ahead_[i] == kUnknown ? std::nullopt : std::optional<std::size_t>(ahead_[i]));
  }
  compact_text_if_worth_it();
  ++version_;
}

std::size_t SymbolMap::put(const SymbolRow& row) { return put(row, std::nullopt); }

std::size_t SymbolMap::put(const SymbolRow& row, std::optional<std::size_t> known) {
  if (!known) known = index_->find(row.sym);
  if (known) {
    write_texts(*known, row, false);
    write_fields(*known, row);
    return *known;
  }
  const std::size_t slot = stored_.size();
  stored_.emplace_back();
  resize_columns(slot + 1);
  columns_.sym8[slot] = symbol_prefix(row.sym);
  prefix_is_symbol_[slot] = fits_prefix(row.sym) ? 1 : 0;
  write_texts(slot, row, true);
  index_->insert(slot);
  write_fields(slot, row);
  return slot;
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

void SymbolMap::write_texts(std::size_t slot, const SymbolRow& row, bool fresh) {
  const std::string_view name = row.name ? std::string_view(*row.name) : std::string_view();
  if (!fresh) {
    Stored& s = stored_[slot];
    if (row.name) {
      s.present |= kHasName;
    } else {
      s.present &= static_cast<std::uint8_t>(~kHasName);
    }
    // The symbol is the same (the index matched it); a name no longer than the stored one is
    // written over it in place. Not compared first: at the market open the stored names are
    // cold, and a compare waits for each, where a write goes on without waiting.
    if (name.size() <= s.name_size) {
      if (!name.empty()) std::memcpy(text_.data() + s.text + s.sym_size, name.data(), name.size());
      dead_text_ += s.name_size - name.size();
      s.name_size = static_cast<std::uint32_t>(name.size());
      return;
    }
    dead_text_ += s.sym_size + s.name_size;
  }
  const std::uint32_t at = append_text(row.sym);
  append_text(name);
  Stored& s = stored_[slot];
  s.text = at;
  s.sym_size = static_cast<std::uint32_t>(row.sym.size());
  s.name_size = static_cast<std::uint32_t>(name.size());
  if (row.name) {
    s.present |= kHasName;
  } else {
    s.present &= static_cast<std::uint8_t>(~kHasName);
  }
}

std::uint32_t SymbolMap::append_text(std::string_view text) {
  // Offsets are 32-bit: a store can reach 4 GiB only from a feed that keeps sending new long
  // symbols and names, which is refused rather than wrapped around.
  if (text_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the symbols and names of the feed pass 4 GiB");
  }
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_.append(text);
  return at;
}

void SymbolMap::compact_text_if_worth_it() {
  if (dead_text_ <= kDeadTextSlack || dead_text_ <= text_.size() / 2) return;
  std::string live;
  live.reserve(text_.size() - dead_text_);
  for (Stored& s : stored_) {
    const auto at = static_cast<std::uint32_t>(live.size());
    live.append(text_, s.text, s.sym_size + s.name_size);
    s.text = at;
  }
  text_.swap(live);
  dead_text_ = 0;
}

void SymbolMap::remove_slot(std::size_t slot) {
  const std::size_t last = stored_.size() - 1;
  index_->erase(sym(slot));
  dead_text_ += stored_[slot].sym_size + stored_[slot].name_size;
  if (slot != last) {
    // The last row moves into the freed slot; its index entry follows it.
    index_->erase(sym(last));
    stored_[slot] = stored_[last];
    ViewColumns& c = columns_;
    c.last[slot] = c.last[last];
    c.chg[slot] = c.chg[last];
    c.gap[slot] = c.gap[last];
    c.vol[slot] = c.vol[last];
    c.tc[slot] = c.tc[last];
    c.vpm[slot] = c.vpm[last];
    c.hodc[slot] = c.hodc[last];
    c.sym8[slot] = c.sym8[last];
    c.dvol[slot] = c.dvol[last];
    c.has_chg[slot] = c.has_chg[last];
    c.sector[slot] = c.sector[last];
    prefix_is_symbol_[slot] = prefix_is_symbol_[last];
    index_->insert(slot);
  }
  stored_.pop_back();
  resize_columns(last);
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
