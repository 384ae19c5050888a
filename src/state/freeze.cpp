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
std::vector<const HeldRow<Row>*> shown(const App& app, const FrozenTable& table,
                                       const std::vector<HeldRow<Row>>& held) {
  const SearchQuery query(app.search);
  std::vector<const HeldRow<Row>*> out;
  out.reserve(table.order.size());
  for (std::uint32_t i : table.order) {
    const HeldRow<Row>& h = held[i];
    if (query.empty() || query.matches(h.row.sym, h.row.name)) out.push_back(&h);
  }
  return out;
}

}  // namespace

const FrozenTable* frozen_table(const App& app) {
  return app.frozen && app.frozen->tab == app.tab ? &*app.frozen : nullptr;
}

void freeze(App& app) {
  FrozenTable table;
  table.tab = app.tab;
  if (app.tab == kAfterHoursTab) {
    table.ah_rows = hold(own_ah_rows(app));
  } else if (app.tab == kWatchTab) {
    table.rows = hold(get_watch_rows(app));  // may hold the last rows of symbols gone already
  } else {
    table.rows = hold(own_rows(app));
  }
  app.frozen = std::move(table);
  refresh_frozen(app);
  order_frozen(app);
}

void refresh_frozen(App& app) {
  if (!app.frozen) return;
  FrozenTable& table = *app.frozen;
  for (HeldRow<SymbolRow>& h : table.rows) {
    if (const std::optional<std::size_t> slot = app.symbols.slot_of(h.row.sym)) {
      app.symbols.row_into(*slot, h.row);  // the held strings keep their storage
      h.gone = false;
    } else {
      h.gone = true;
    }
  }
  if (table.ah_rows.empty()) return;
  // The list is not keyed: a symbol listed twice follows its first row.
  boost::unordered_flat_map<std::string_view, std::size_t> first;
  first.reserve(app.ah_rows.size());
  for (std::size_t i = 0; i < app.ah_rows.size(); ++i) first.try_emplace(app.ah_rows[i].sym, i);
  for (HeldRow<AhRow>& h : table.ah_rows) {
    const auto it = first.find(std::string_view(h.row.sym));
    if (it != first.end()) {
      h.row = app.ah_rows[it->second];
      h.gone = false;
    } else {
      h.gone = true;
    }
  }
}

void order_frozen(App& app) {
  if (!app.frozen) return;
  FrozenTable& table = *app.frozen;
  const ColumnSort sort = app.sorts[table.tab];
  table.order = table.tab == kAfterHoursTab ? order_of(table.ah_rows, sort) : order_of(table.rows, sort);
}

void narrow_frozen(App& app) {
  if (!app.frozen || app.frozen->tab >= VIEWS.size() || !app.scan) return;
  const Scan& scan = *app.scan;
  std::erase_if(app.frozen->rows, [&scan](const HeldRow<SymbolRow>& h) { return !scan_passes(scan, h.row); });
  // The frozen order restarts from the rows kept; the view's sort then re-orders them.
  order_frozen(app);
}

std::vector<const HeldRow<SymbolRow>*> held_rows(const App& app) {
  const FrozenTable* table = frozen_table(app);
  if (table == nullptr) return {};
  return shown(app, *table, table->rows);
}

std::vector<const HeldRow<AhRow>*> held_ah_rows(const App& app) {
  const FrozenTable* table = frozen_table(app);
  if (table == nullptr) return {};
  return shown(app, *table, table->ah_rows);
}

}  // namespace tickerloom
