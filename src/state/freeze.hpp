#pragma once
// A frozen table: the rows of a pane's view held in their set and order while their
// values keep following the feed; a row whose symbol leaves keeps its last values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/records.hpp"

namespace tickerloom {

struct App;
struct TableView;

// A row held by a frozen table: its values as last seen, and whether its symbol has left.
template <class Row>
struct HeldRow {
  Row row;
  bool gone = false;  // the state no longer has the symbol; row keeps its last values

  bool operator==(const HeldRow&) const = default;
};

// The held rows of a frozen view. Only the list of the view's kind is used.
struct FrozenTable {
  std::size_t tab = 0;                     // the view frozen
  std::vector<HeldRow<SymbolRow>> rows;    // table views: in the view's own order when frozen
  std::vector<HeldRow<AhRow>> ah_rows;     // after-hours view: in list order when frozen
  std::vector<std::uint32_t> order;        // the order shown, as positions in that list

  bool operator==(const FrozenTable&) const = default;
};

// The frozen table of view, or null while the view it shows is not frozen.
const FrozenTable* frozen_table(const TableView& view);

// Freezes the table of the focused pane's view as it shows now: its rows (view filter, search
// and row cap applied) in the order of the view's sort.
void freeze(App& app);

// Takes the state's current values into the held rows of every pane's frozen table of one kind
// (after_hours: of the after-hours view, else of the symbol views) and marks those whose symbol
// is gone (back again when it returns); the caller applied a message of that kind.
void refresh_frozen(App& app, bool after_hours);

// Re-orders the held rows of view by its sort as their values stand now; the view's own order
// is the order they were frozen in.
void order_frozen(TableView& view);

// Drops the held rows of a frozen view 0..7 that fail view's scan, as their values stand now,
// once: a new scan narrows a frozen table but brings no symbol into it.
void narrow_frozen(TableView& view);

// The held rows view shows, in order, that match its search: pointers into view.frozen, valid
// while it stays unchanged. Empty while not frozen.
std::vector<const HeldRow<SymbolRow>*> held_rows(const TableView& view);
// The same for a frozen after-hours view.
std::vector<const HeldRow<AhRow>*> held_ah_rows(const TableView& view);

}  // namespace tickerloom
