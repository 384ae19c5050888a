#pragma once
// The symbol rows of the state: one row per symbol, found by symbol, kept in one dense list
// with compact columns of the fields the views filter and order by.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.hpp"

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
class SymbolMap {
 public:
  // What iteration gives: the key (the row's sym) and the row.
  struct Entry {
    const std::string& first;  // the symbol
    const SymbolRow& second;   // its row
  };

  // Walks the rows in their dense order (the slots 0..size-1).
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry;
    // Makes it->second work on an entry given by value.
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };
    using pointer = Arrow;

    const_iterator() = default;
    // The iterator at slot of rows.
    const_iterator(const std::vector<SymbolRow>* rows, std::size_t slot) : rows_(rows), slot_(slot) {}
    Entry operator*() const { return Entry{(*rows_)[slot_].sym, (*rows_)[slot_]}; }
    Arrow operator->() const { return Arrow{**this}; }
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
    const std::vector<SymbolRow>* rows_ = nullptr;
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

  const_iterator begin() const { return {&rows_, 0}; }
  const_iterator end() const { return {&rows_, rows_.size()}; }

  // Number of symbols.
  std::size_t size() const { return rows_.size(); }
  // Whether no symbol is stored.
  bool empty() const { return rows_.empty(); }
  // Whether sym has a row.
  bool contains(std::string_view sym) const { return find(sym) != nullptr; }
  // The row of sym, or nullptr.
  const SymbolRow* find(std::string_view sym) const;
  // The row of sym; throws std::out_of_range when there is none, like the standard maps.
  const SymbolRow& at(std::string_view sym) const;

  // Stores row under its symbol, replacing a stored row of that symbol. The key is always
  // row.sym; the first parameter only keeps the standard maps' call shape.
  void insert_or_assign(std::string_view key, SymbolRow row);
  // Stores row unless its symbol has one already (keyed like insert_or_assign); true when stored.
  bool emplace(std::string_view key, SymbolRow row);
  // Removes the row of sym; the number of rows removed (0 or 1).
  std::size_t erase(std::string_view sym);
  // Removes every row; the storage is kept for the next rows.
  void clear();

  // Makes the rows exactly the first count records of rows (of two rows of one symbol the
  // later stays). The records themselves become the rows: rows gets back the old ones, as
  // many as there were, whose strings keep their storage for the next message.
  void assign_rows(std::vector<SymbolRow>& rows, std::size_t count);
  // The same for every record of rows.
  void assign_rows(std::vector<SymbolRow>& rows) { assign_rows(rows, rows.size()); }
  // Inserts or replaces each of rows in order, swapping them in like assign_rows.
  void update_rows(std::span<SymbolRow> rows);

  // The same symbols with equal rows, whatever the order.
  bool operator==(const SymbolMap& other) const;

  // Changes with every change of the rows; equal versions mean equal content.
  std::uint64_t version() const { return version_; }

  // The row in slot (0..size-1); the slots follow the iteration order.
  const SymbolRow& row(std::size_t slot) const { return rows_[slot]; }
  // The view fields of every slot.
  const ViewColumns& columns() const { return columns_; }
  // The sector names the sector column numbers. A name no row holds any more may stay until
  // the table is rebuilt, before it holds more than twice as many names as there are rows.
  const std::vector<std::string>& sectors() const { return sectors_; }

 private:
  // Swaps row into its symbol's slot (a new slot for a new symbol) and returns the slot.
  std::size_t put(SymbolRow& row);
  // Rebuilds the index and the columns for the rows as they stand, where two rows may hold
  // one symbol: the later one's content stays, in the earlier one's slot.
  void index_all();
  // Removes every row without counting a change.
  void clear_storage();
  // Whether row names another sector than the row in slot.
  bool sector_changed(std::size_t slot, const SymbolRow& row) const;
  // Moves the last slot into slot and drops the last one.
  void remove_slot(std::size_t slot);
  // Copies the view fields of rows_[slot] into the columns; the sector's number is looked up
  // again only when sector_changed.
  void write_columns(std::size_t slot, bool sector_changed = true);
  // The number of sector in sectors_, adding it (and rebuilding a table grown too large).
  std::uint32_t sector_number(const std::string& sector);
  // Forgets every sector name and numbers the rows' sectors afresh.
  void renumber_sectors();
  // Grows or shrinks every column to n entries.
  void resize_columns(std::size_t n);

  std::vector<SymbolRow> rows_;  // the rows, dense
  // sym -> slot, a SymbolIndex kept out of this header: its Boost maps cost every unit that
  // includes the state two seconds of compile time. Never null, also after a move.
  struct Index;
  std::unique_ptr<Index> index_;
  ViewColumns columns_;
  std::vector<std::string> sectors_;  // by number; the index finds a name's number
  std::uint64_t version_ = 0;
};

}  // namespace tickerloom
