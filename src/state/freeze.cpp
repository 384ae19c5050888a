#include "state/freeze.hpp"

#include <numeric>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "state/app.hpp"
#include "state/app_watch.hpp"
#include "state/scan.hpp"
#include "state/search.hpp"
#include "state/views.hpp"

namespace tickerloom {
namespace {

template <class Row>
std::vector<HeldRow<Row>> hold(std::vector<Row> rows) {
  std::vector<HeldRow<Row>> held;
  held.reserve(rows.size());
  for (Row& row : rows) held.push_back(HeldRow<Row>{std::move(row), false});
  return held;
}

// The positions of held in the order of sort; the frozen order itself for the view's own.
template <class Row>
std::vector<std::uint32_t> order_of(const std::vector<HeldRow<Row>>& held, ColumnSort sort) {
  // Held rows stay in the order they were copied in, so counting 0, 1, 2... restores the view's
  // own order after another sort.
  if (sort.column == SortColumn::None) {
    std::vector<std::uint32_t> order(held.size());
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  std::vector<SortValue> values;
  values.reserve(held.size());
  for (const HeldRow<Row>& h : held) values.push_back(sort_value(h.row, sort.column));
  return sorted_order(values, sort.ascending);
}

template <class Row>
std::vector<const HeldRow<Row>*> shown(const TableView& view, const FrozenTable& table,
                                       const std::vector<HeldRow<Row>>& held) {
  const SearchQuery query(view.search);
  std::vector<const HeldRow<Row>*> out;
  out.reserve(table.order.size());
  for (std::uint32_t i : table.order) {
    const HeldRow<Row>& h = held[i];
    if (query.empty() || query.matches(h.row.sym, h.row.name)) out.push_back(&h);
  }
  return out;
}

// Takes the current values of the symbol rows and the after-hours list into table's held rows
// and marks those whose symbol is gone.
void refresh(const SymbolMap& symbols, const std::vector<AhRow>& ah_rows, FrozenTable& table) {
  for (HeldRow<SymbolRow>& h : table.rows) {
    if (const std::optional<std::size_t> slot = symbols.slot_of(h.row.sym)) {
      symbols.row_into(*slot, h.row);  // the held strings keep their storage
      h.gone = false;
    } else {
      h.gone = true;
    }
  }
  if (table.ah_rows.empty()) return;
  // The list is not keyed: a symbol listed twice follows its first row.
  boost::unordered_flat_map<std::string_view, std::size_t> first;
  first.reserve(ah_rows.size());
  for (std::size_t i = 0; i < ah_rows.size(); ++i) first.try_emplace(ah_rows[i].sym, i);
  for (HeldRow<AhRow>& h : table.ah_rows) {
    const auto it = first.find(std::string_view(h.row.sym));
    if (it != first.end()) {
      h.row = ah_rows[it->second];
      h.gone = false;
    } else {
      h.gone = true;
    }
  }
}

}  // namespace

const FrozenTable* frozen_table(const TableView& view) {
  return view.frozen && view.frozen->tab == view.tab ? &*view.frozen : nullptr;
}

void freeze(App& app) {
  TableView& view = app.pane();
  FrozenTable table;
  table.tab = view.tab;
  if (view.tab == kAfterHoursTab) {
    table.ah_rows = hold(own_ah_rows(app, view));
  } else if (view.tab == kWatchTab) {
    table.rows = hold(get_watch_rows(app, view));  // may hold the last rows of symbols gone already
  } else {
    table.rows = hold(own_rows(app, view));
  }
  refresh(app.symbols, app.ah_rows, table);
  view.frozen = std::move(table);
  order_frozen(view);
}

void refresh_frozen(App& app, bool after_hours) {
  for (TableView& view : app.panes) {
    if (view.frozen && (view.frozen->tab == kAfterHoursTab) == after_hours) {
      refresh(app.symbols, app.ah_rows, *view.frozen);
    }
  }
}

void order_frozen(TableView& view) {
  if (!view.frozen) return;
  FrozenTable& table = *view.frozen;
  const ColumnSort sort = view.sorts[table.tab];
  table.order = table.tab == kAfterHoursTab ? order_of(table.ah_rows, sort) : order_of(table.rows, sort);
}

void narrow_frozen(TableView& view) {
  if (!view.frozen || view.frozen->tab >= VIEWS.size() || !view.scan) return;
  const Scan& scan = *view.scan;
  std::erase_if(view.frozen->rows, [&scan](const HeldRow<SymbolRow>& h) { return !scan_passes(scan, h.row); });
  // The frozen order restarts from the rows kept; the view's sort then re-orders them.
  order_frozen(view);
}

std::vector<const HeldRow<SymbolRow>*> held_rows(const TableView& view) {
  const FrozenTable* table = frozen_table(view);
  if (table == nullptr) return {};
  return shown(view, *table, table->rows);
}

std::vector<const HeldRow<AhRow>*> held_ah_rows(const TableView& view) {
  const FrozenTable* table = frozen_table(view);
  if (table == nullptr) return {};
  return shown(view, *table, table->ah_rows);
}

}  // namespace tickerloom
