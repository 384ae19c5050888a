#pragma once
// The symbol rows of the state: one row per symbol, found through the one symbol table, kept
// packed in dense columns of the fields the views filter and order by, a small record of the
// others and one store of the names.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/records.hpp"
#include "state/symbol_table.hpp"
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
// One row per symbol of the feed. Every change goes through assign_rows and update_rows,
// which keep the columns and the version in step with the rows. The rows sit in slots
// 0..size-1, in the order their symbols came since the last snapshot.
//
// A row is not kept as a SymbolRow (248 bytes and up to three heap blocks): its view fields
// live only in the columns, its sector as the sector's number, its symbol in the symbol table,
// its name in one shared text store, and the rest in a small packed record. Rows are handed out
// as copies. A chg or gap that is not a number comes back as the quiet NaN.
class SymbolMap {
 public:
  SymbolMap();
  ~SymbolMap();
  // Holds the symbol table, which never copies or moves.
  SymbolMap(const SymbolMap&) = delete;
  SymbolMap& operator=(const SymbolMap&) = delete;

  // Number of symbols with a row.
  std::size_t size() const { return stored_.size(); }
  // Whether sym has a row.
  bool contains(std::string_view sym) const { return slot_of(sym).has_value(); }
  // The slot of sym's row, or none.
  std::optional<std::size_t> slot_of(std::string_view sym) const;
  // A copy of the row of sym, or none.
  std::optional<SymbolRow> find(std::string_view sym) const;
  // The id of sym, also after its row left; none for a symbol never stored.
  std::optional<SymbolId> id_of(std::string_view sym) const { return table_.find(sym); }

  // Makes the rows exactly rows (of two rows of one symbol the later stays, in the earlier
  // one's slot).
  void assign_rows(std::span<const SymbolRow> rows);
  // Inserts or replaces each of rows in order; a new symbol takes the next slot.
  void update_rows(std::span<const SymbolRow> rows);
  // The ids of the rows of the last assign_rows or update_rows, in their order: what the price
  // history records them under, without looking them up again.
  std::span<const SymbolId> row_ids() const { return row_ids_; }

  // Changes with every change of the rows; equal versions mean equal content.
  std::uint64_t version() const { return version_; }

  // A copy of the row in slot (0..size-1).
  SymbolRow row(std::size_t slot) const {
    SymbolRow out;
    row_into(slot, out);
    return out;
  }
  // The same, written over out, whose strings keep their storage.
  void row_into(std::size_t slot, SymbolRow& out) const;
  // The same but for the name and the sector, which out keeps as it holds them: what a table
  // shows of the row, without reading the texts kept apart from the figures.
  void figures_into(std::size_t slot, SymbolRow& out) const;
  // The symbol of the row in slot; valid until the map changes.
  std::string_view sym(std::size_t slot) const { return table_.sym(stored_[slot].id); }
  // The id of the symbol of the row in slot.
  SymbolId id(std::size_t slot) const { return stored_[slot].id; }
  // The name of the row in slot, or none; valid until the map changes.
  std::optional<std::string_view> name(std::size_t slot) const {
    const Stored& s = stored_[slot];
    if ((s.present & kHasName) == 0) return std::nullopt;
    return texts_.name(s.name);
  }
  // The view fields of every slot.
  const ViewColumns& columns() const { return columns_; }
  // The sector names the sector column numbers. A name no row holds any more may stay until
  // the table is rebuilt, before it holds more than twice as many names as there are rows.
  const std::vector<std::string>& sectors() const { return sectors_; }
  // Bytes the names take in the text store, of which dead_text are left by replaced names
  // until the store is compacted.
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

  // What a row keeps besides its columns: the fields no column holds exactly, its symbol's id
  // and where its name lies in texts_.
  struct Stored {
    double rvol = 0.0;
    double hod = 0.0;
    double mcap = 0.0;
    std::int64_t float_shares = 0;
    SymbolTexts::Place name;   // its size is 0 when the name is absent
    SymbolId id = 0;
    std::uint8_t present = 0;  // kHas... bits
  };
  static_assert(sizeof(Stored) == 48, "a row's record takes 48 bytes");

  // Stores row in the slot of its symbol id (the next slot for a symbol without one).
  void put(SymbolId id, const SymbolRow& row);
  // Writes row's fields into slot.
  void write_fields(std::size_t slot, const SymbolRow& row);
  // Rewrites the names without their dead bytes once they outweigh the live ones.
  void compact_texts_if_worth_it();
  // The number of sector in sectors_, adding it (and rebuilding a table grown too large).
  std::uint32_t sector_number(std::string_view sector);
  // Forgets every sector name and numbers the rows' sectors afresh.
  void renumber_sectors();

  SymbolTable table_;                      // every symbol seen, with its id
  std::vector<std::uint32_t> slot_of_id_;  // by id: the slot of its row, or kNoSlot
  std::vector<Stored> stored_;             // the rows' records, by slot
  SymbolTexts texts_;                      // every row's name
  ViewColumns columns_;
  std::vector<std::string> sectors_;  // by number; sector_numbers_ finds a name's number
  // sector name -> number, a Boost map kept out of this header: it costs every unit that
  // includes the state two seconds of compile time.
  struct SectorNumbers;
  std::unique_ptr<SectorNumbers> sector_numbers_;
  std::vector<SymbolId> row_ids_;  // row_ids()
  std::uint64_t version_ = 0;
};

}  // namespace tickerloom
