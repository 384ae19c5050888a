#pragma once
// The symbol rows of the state: one row per symbol, found by symbol, kept packed in dense
// columns of the fields the views filter and order by, a small record of the others and one
// store of the symbols' and names' texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.hpp"
#include "state/symbol_texts.hpp"

namespace tickerloom {

// The row's sector number in a map without one.
inline constexpr std::uint32_t kNoSector = UINT32_MAX;

// What ViewColumns::has_chg says of a row's chg; only kChgAbsent is false.
inline constexpr std::uint8_t kChgAbsent = 0;
inline constexpr std::uint8_t kChgNumber = 1;
inline constexpr std::uint8_t kChgNaN = 2;

// The view fields of every row, one array per field, indexed like the rows. A scan that
// orders by one field, or the summary's walk over every row, reads a few of these arrays
// instead of every whole row.
struct ViewColumns {
  std::vector<double> last;          // last price
  std::vector<double> chg;           // chg; absent and NaN as 0.0
  std::vector<double> gap;           // gap; absent and NaN as 0.0
  std::vector<std::int64_t> vol;     // volume
  std::vector<std::int64_t> tc;      // trade count
  std::vector<std::int64_t> vpm;     // volume per minute
  std::vector<std::uint32_t> hodc;   // new highs of the day
  std::vector<std::uint64_t> sym8;   // the symbol's first 8 bytes, big-endian, zero-padded
  std::vector<double> dvol;          // dollar volume
  std::vector<std::uint8_t> has_chg;  // kChgAbsent, kChgNumber, or kChgNaN (chg above shows it as 0.0)
  std::vector<std::uint32_t> sector;  // the sector's number in SymbolMap::sectors(), or kNoSector
};

// The first 8 bytes of a symbol as one big-endian number, zero-padded: comparing two of
// these orders symbols byte-wise except where both share their first 8 bytes.
std::uint64_t symbol_prefix(std::string_view sym);
// One row per symbol. Every change goes through the member functions, which keep the
// columns and the version in step with the rows. Iteration order is unspecified.
//
// A row is not kept as a SymbolRow (248 bytes and up to three heap blocks): its view fields
// live only in the columns, its sector as the sector's number, its symbol and name in one
// shared text store, and the rest in a small packed record. Rows are handed out as copies.
// A chg or gap that is not a number comes back as the quiet NaN.
class SymbolMap {
 public:
  // What iteration gives: the symbol (valid until the map changes) and a copy of its row.
  struct Entry {
    std::string_view first;  // the symbol
    SymbolRow second;        // its row
  };

  // Walks the rows in their dense order (the slots 0..size-1).
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry;
    using pointer = void;

    const_iterator() = default;
    // The iterator at slot of map.
    const_iterator(const SymbolMap* map, std::size_t slot) : map_(map), slot_(slot) {}
    Entry operator*() const { return Entry{map_->sym(slot_), map_->row(slot_)}; }
    const_iterator& operator++() {
      ++slot_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++slot_;
      return old;
    }
    bool operator==(const const_iterator& other) const { return slot_ == other.slot_; }

   private:
    const SymbolMap* map_ = nullptr;
    std::size_t slot_ = 0;
  };
  using iterator = const_iterator;

  SymbolMap();
  SymbolMap(const SymbolMap& other);
  SymbolMap(SymbolMap&& other) noexcept;
  ~SymbolMap();
  // Assignment gives a version above both maps' versions, so a result remembered for this
  // map's earlier content never matches the new content.
  SymbolMap& operator=(const SymbolMap& other);
  SymbolMap& operator=(SymbolMap&& other) noexcept;

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, stored_.size()}; }

  // Number of symbols.
  std::size_t size() const { return stored_.size(); }
  // Whether no symbol is stored.
  bool empty() const { return stored_.empty(); }
  // Whether sym has a row.
  bool contains(std::string_view sym) const { return slot_of(sym).has_value(); }
  // The slot of sym's row, or none.
  std::optional<std::size_t> slot_of(std::string_view sym) const;
  // A copy of the row of sym, or none.
  std::optional<SymbolRow> find(std::string_view sym) const;
  // A copy of the row of sym; throws std::out_of_range when there is none, like the standard maps.
  SymbolRow at(std::string_view sym) const;

  // Stores row under its symbol, replacing a stored row of that symbol. The key is always
  // row.sym; the first parameter only keeps the standard maps' call shape.
  void insert_or_assign(std::string_view key, const SymbolRow& row);
  // Stores row unless its symbol has one already (keyed like insert_or_assign); true when stored.
  bool emplace(std::string_view key, const SymbolRow& row);
  // Removes the row of sym; the number of rows removed (0 or 1).
  std::size_t erase(std::string_view sym);
  // Removes every row; the storage is kept for the next rows.
  void clear();

  // Makes the rows exactly rows (of two rows of one symbol the later stays, in the earlier
  // one's slot).
  void assign_rows(std::span<const SymbolRow> rows);
  // Inserts or replaces each of rows in order.
  void update_rows(std::span<const SymbolRow> rows);

  // The same symbols with equal rows, whatever the order.
  bool operator==(const SymbolMap& other) const;

  // Changes with every change of the rows; equal versions mean equal content.
  std::uint64_t version() const { return version_; }

  // A copy of the row in slot (0..size-1); the slots follow the iteration order.
  SymbolRow row(std::size_t slot) const {
    SymbolRow out;
    row_into(slot, out);
    return out;
  }
  // The same, written over out, whose strings keep their storage.
  void row_into(std::size_t slot, SymbolRow& out) const;
  // The symbol of the row in slot; valid until the map changes.
  std::string_view sym(std::size_t slot) const { return texts_.sym(stored_[slot].texts); }
  // The name of the row in slot, or none; valid until the map changes.
  std::optional<std::string_view> name(std::size_t slot) const {
    const Stored& s = stored_[slot];
    if ((s.present & kHasName) == 0) return std::nullopt;
    return texts_.name(s.texts);
  }
  // The view fields of every slot.
  const ViewColumns& columns() const { return columns_; }
  // The sector names the sector column numbers. A name no row holds any more may stay until
  // the table is rebuilt, before it holds more than twice as many names as there are rows.
  const std::vector<std::string>& sectors() const { return sectors_; }
  // Bytes the symbols and names take in the text store, of which dead_text are left by
  // replaced names and removed rows until the store is compacted.
  std::size_t text_bytes() const { return texts_.size(); }
  std::size_t dead_text() const { return texts_.dead(); }

 private:
  // Which optional fields of Stored hold a value.
  static constexpr std::uint8_t kHasRvol = 1;
  static constexpr std::uint8_t kHasFloat = 2;
  static constexpr std::uint8_t kHasMcap = 4;
  static constexpr std::uint8_t kHasGap = 8;
  static constexpr std::uint8_t kGapNaN = 16;  // the gap column shows it as 0.0
  static constexpr std::uint8_t kHasName = 32;

  // What a row keeps besides its columns: the fields no column holds exactly, and where its
  // symbol and name lie in texts_.
  struct Stored {
    double rvol = 0.0;
    double hod = 0.0;
    double mcap = 0.0;
    std::int64_t float_shares = 0;
    SymbolTexts::Place texts;   // the name's size is 0 when it is absent
    std::uint8_t present = 0;  // kHas... bits
  };
  static_assert(sizeof(Stored) == 48, "a row's record takes 48 bytes");

  // Stores row in its symbol's slot (a new slot for a new symbol) and returns the slot; known
  // is that slot when the caller looked it up already.
  std::size_t put(const SymbolRow& row, std::optional<std::size_t> known = std::nullopt);
  // Makes slot, not yet indexed, hold row's symbol and name.
  void start_slot(std::size_t slot, const SymbolRow& row);
  // Writes row's fields into slot.
  void write_fields(std::size_t slot, const SymbolRow& row);
  // Writes row's name into slot, which holds row's symbol.
  void write_name(std::size_t slot, const SymbolRow& row);
  // Rewrites the texts without their dead bytes once they outweigh the live ones.
  void compact_texts_if_worth_it();
  // Removes every row without counting a change.
  void clear_storage();
  // Moves the last slot into slot and drops the last one.
  void remove_slot(std::size_t slot);
  // The number of sector in sectors_, adding it (and rebuilding a table grown too large).
  std::uint32_t sector_number(std::string_view sector);
  // Forgets every sector name and numbers the rows' sectors afresh.
  void renumber_sectors();
  // Grows or shrinks every column to n entries.
  void resize_columns(std::size_t n);

  std::vector<Stored> stored_;  // the rows' records, dense
  SymbolTexts texts_;           // every row's symbol followed by its name
  // sym -> slot, a SymbolIndex kept out of this header: its Boost maps cost every unit that
  // includes the state two seconds of compile time. Never null, also after a move.
  struct Index;
  std::unique_ptr<Index> index_;
  ViewColumns columns_;
  std::vector<std::uint8_t> prefix_is_symbol_;  // by slot: 1 where the symbol fits its prefix column
  std::vector<std::string> sectors_;  // by number; the index finds a name's number
  std::vector<std::uint32_t> ahead_;  // update_rows' slots looked up ahead of their rows
  std::uint64_t version_ = 0;
};

}  // namespace tickerloom
