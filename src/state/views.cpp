#include "state/views.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "state/app_watch.hpp"
#include "state/column_sort.hpp"
#include "state/freeze.hpp"
#include "state/scan.hpp"
#include "state/search.hpp"

namespace tickerloom {

bool no_filter(const SymbolRow&) { return true; }
bool gainers_filter(const SymbolRow& row) { return row.chg && *row.chg > 0.0; }
bool losers_filter(const SymbolRow& row) { return row.chg && *row.chg < 0.0; }
bool hod_filter(const SymbolRow& row) { return row.hodc != 0; }

namespace {

// The scan of view prepared for the map's rows, or none.
std::optional<ScanMatcher> scan_matcher(const App& app, const TableView& view) {
  if (!view.scan) return std::nullopt;
  return std::optional<ScanMatcher>(std::in_place, *view.scan, app.symbols);
}

// Calls body with a predicate on a slot of the symbol map that says whether the row passes
// the view's filter and has a positive last price, read from the compact columns for the
// filters defined here (so the compiler inlines it into the scan).
template <class Body>
decltype(auto) with_pass(const SymbolMap& map, RowFilter filter, Body body) {
  const ViewColumns& c = map.columns();
  const double* last = c.last.data();
  // A NaN price fails "> 0" like any price at or below 0.
  if (filter == no_filter) return body([last](std::size_t i) { return last[i] > 0.0; });
  const double* chg = c.chg.data();  // absent counts as 0.0, which passes neither test
  if (filter == gainers_filter) return body([last, chg](std::size_t i) { return chg[i] > 0.0 && last[i] > 0.0; });
  if (filter == losers_filter) return body([last, chg](std::size_t i) { return chg[i] < 0.0 && last[i] > 0.0; });
  const std::uint32_t* hodc = c.hodc.data();
  if (filter == hod_filter) return body([last, hodc](std::size_t i) { return hodc[i] != 0 && last[i] > 0.0; });
  return body([&map, last, filter](std::size_t i) { return filter(map.row(i)) && last[i] > 0.0; });
}

// Sign of the comparison of two sort values.
template <class T>
int three_way(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
// A symbol as a sort value: its 8-byte prefix decides most comparisons with one integer
// compare; the whole text (byte-wise) decides prefix ties.
struct SymKey {
  std::uint64_t prefix;
  std::string_view text;
};
int three_way(const SymKey& a, const SymKey& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  return a.text.compare(b.text);
}

// A kept row: its sort value and its slot, which is also its place in the walk (and so
// breaks ties as a stable sort of the walk would).
template <class K>
struct Candidate {
  K key;
  std::size_t slot;
};

// The slots of the first max_rows kept rows in view order. Rather than sorting every row, it
// gathers candidates during one walk over the columns, and whenever the buffer holds four
// times the cap it keeps only the best max_rows (a partial selection) and from then on skips
// at once every row that cannot beat the worst of those. Ties are broken by slot, so the
// result is exactly the stable sort's prefix, in time linear in the rows.
template <class K, class KeyAt, class Pass>
std::vector<std::size_t> select_slots(const App& app, const TableView& pane, const ViewDefinition& view, KeyAt key_at,
                                      Pass pass) {
  const std::size_t cap = app.max_rows;
  if (cap == 0) return {};
  const SymbolMap& map = app.symbols;
  const SearchQuery query(pane.search);
  const bool searching = !query.empty();
  const std::optional<ScanMatcher> scan = scan_matcher(app, pane);
  const bool ascending = view.ascending;
  const auto before = [ascending](const Candidate<K>& a, const Candidate<K>& b) {
    const int order = three_way(a.key, b.key);
    if (order != 0) return ascending ? order < 0 : order > 0;
    return a.slot < b.slot;
  };
  const std::size_t total = map.size();
  const std::size_t limit = cap <= total / 4 ? 4 * cap : total + 1;  // total + 1: never trims
  std::vector<Candidate<K>> buffer;
  buffer.reserve(std::min(limit, total));
  // Keeps the best cap candidates, in no particular order but the worst last.
  const auto trim = [&] {
    std::nth_element(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cap - 1),
                     buffer.end(), before);
    buffer.resize(cap);
  };
  bool bounded = false;
  Candidate<K> bound{};  // the worst of the best cap once bounded
  for (std::size_t slot = 0; slot < total; ++slot) {
    if (!pass(slot)) continue;
    const Candidate<K> c{key_at(slot), slot};
    if (bounded && !before(c, bound)) continue;
    if (scan && !scan->passes(slot)) continue;
    if (searching && !query.matches(map.sym(slot), map.name(slot))) continue;
    buffer.push_back(c);
    if (buffer.size() == limit) {
      trim();
      bound = buffer.back();
      bounded = true;
    }
  }
  if (buffer.size() > cap) trim();
  std::sort(buffer.begin(), buffer.end(), before);
  std::vector<std::size_t> slots;
  slots.reserve(buffer.size());
  for (const Candidate<K>& c : buffer) slots.push_back(c.slot);
  return slots;
}

// The same, with the view's filter inlined.
template <class K, class KeyAt>
std::vector<std::size_t> select_slots(const App& app, const TableView& pane, const ViewDefinition& view, KeyAt key_at) {
  return with_pass(app.symbols, view.filter,
                   [&](auto pass) { return select_slots<K>(app, pane, view, key_at, pass); });
}

// Calls body with the function that gives a slot's sort value under view: one integer, float
// or symbol key per sort key, read from the columns.
template <class R, class Body>
R with_key(const App& app, const ViewDefinition& view, Body body) {
  const ViewColumns& c = app.symbols.columns();
  const bool magnitude = view.by_magnitude;
  switch (view.sort_key) {
    case SortKey::Vol:
      return body([v = c.vol.data()](std::size_t i) { return v[i]; });
    case SortKey::Tc:
      return body([v = c.tc.data()](std::size_t i) { return v[i]; });
    case SortKey::Vpm:
      return body([v = c.vpm.data()](std::size_t i) { return v[i]; });
    case SortKey::Hodc:
      return body([v = c.hodc.data()](std::size_t i) { return v[i]; });
    case SortKey::Chg:
      return body([v = c.chg.data(), magnitude](std::size_t i) { return magnitude ? std::fabs(v[i]) : v[i]; });
    case SortKey::Gap:
      return body([v = c.gap.data(), magnitude](std::size_t i) { return magnitude ? std::fabs(v[i]) : v[i]; });
    case SortKey::Sym:
      return body([&app, v = c.sym8.data()](std::size_t i) { return SymKey{v[i], app.symbols.sym(i)}; });
  }
  return R{};
}

// The slots of the rows of view pane.tab, in the view's own order.
std::vector<std::size_t> own_slots(const App& app, const TableView& pane) {
  assert(pane.tab < VIEWS.size());
  if (pane.tab >= VIEWS.size()) return {};
  const ViewDefinition& view = VIEWS[pane.tab];
  return with_key<std::vector<std::size_t>>(app, view, [&](auto key_at) {
    return select_slots<decltype(key_at(std::size_t{}))>(app, pane, view, key_at);
  });
}

// Copies of rows[at[i]] for each i, in order of positions: all of at in its own order, or the
// positions order gives when sort names a column (ordering the few rows shown, not the map).
template <class Row, class RowAt>
std::vector<Row> copies_in_order(const std::vector<std::size_t>& at, RowAt row_at, ColumnSort sort) {
  std::vector<Row> rows;
  rows.reserve(at.size());
  for (std::size_t i : at) rows.push_back(row_at(i));
  if (sort.column == SortColumn::None) return rows;
  std::vector<SortValue> values;
  values.reserve(rows.size());
  for (const Row& row : rows) values.push_back(sort_value(row, sort.column));
  std::vector<Row> sorted;
  sorted.reserve(rows.size());
  for (std::uint32_t k : sorted_order(values, sort.ascending)) sorted.push_back(std::move(rows[k]));
  return sorted;
}

// Copies of the held rows, in their order.
template <class Row>
std::vector<Row> copies_of(const std::vector<const HeldRow<Row>*>& held) {
  std::vector<Row> rows;
  rows.reserve(held.size());
  for (const HeldRow<Row>* h : held) rows.push_back(h->row);
  return rows;
}

// The positions in ah_rows of the rows that match view's search, in list order.
std::vector<std::size_t> own_ah_positions(const App& app, const TableView& view) {
  const SearchQuery query(view.search);
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < app.ah_rows.size(); ++i) {
    if (query.matches(app.ah_rows[i].sym, app.ah_rows[i].name)) at.push_back(i);
  }
  return at;
}

}  // namespace

std::vector<SymbolRow> own_rows(const App& app, const TableView& view) {
  const SymbolMap& map = app.symbols;
  return copies_in_order<SymbolRow>(own_slots(app, view), [&map](std::size_t slot) { return map.row(slot); },
                                    ColumnSort{});
}

std::vector<AhRow> own_ah_rows(const App& app, const TableView& view) {
  return copies_in_order<AhRow>(own_ah_positions(app, view),
                                [&app](std::size_t i) -> const AhRow& { return app.ah_rows[i]; }, ColumnSort{});
}

std::vector<SymbolRow> get_rows(const App& app, const TableView& view) {
  if (frozen_table(view) != nullptr) return copies_of(held_rows(view));
  const SymbolMap& map = app.symbols;
  return copies_in_order<SymbolRow>(own_slots(app, view), [&map](std::size_t slot) { return map.row(slot); },
                                    view.sorts[view.tab]);
}

std::vector<SymbolRow> table_rows(const App& app, const TableView& view) {
  if (frozen_table(view) != nullptr) return copies_of(held_rows(view));
  const SymbolMap& map = app.symbols;
  const auto figures = [&map](std::size_t slot) {
    SymbolRow row;
    map.figures_into(slot, row);
    return row;
  };
  return copies_in_order<SymbolRow>(own_slots(app, view), figures, view.sorts[view.tab]);
}

std::vector<AhRow> get_ah_rows(const App& app, const TableView& view) {
  if (frozen_table(view) != nullptr) return copies_of(held_ah_rows(view));
  return copies_in_order<AhRow>(own_ah_positions(app, view),
                                [&app](std::size_t i) -> const AhRow& { return app.ah_rows[i]; },
                                view.sorts[kAfterHoursTab]);
}

std::vector<SymbolRow> watch_view_rows(const App& app, const TableView& view) {
  if (frozen_table(view) != nullptr) return copies_of(held_rows(view));
  std::vector<SymbolRow> watched = get_watch_rows(app, view);
  const ColumnSort sort = view.sorts[kWatchTab];
  if (sort.column == SortColumn::None) return watched;
  std::vector<std::size_t> at(watched.size());
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  return copies_in_order<SymbolRow>(at, [&watched](std::size_t i) -> const SymbolRow& { return watched[i]; }, sort);
}

std::optional<std::size_t> view_place(const App& app, const TableView& pane, std::size_t tab, std::string_view sym) {
  const SymbolMap& map = app.symbols;
  const std::optional<std::size_t> found = map.slot_of(sym);
  if (!found || tab >= VIEWS.size()) return std::nullopt;
  const std::size_t slot = *found;
  const ViewDefinition& view = VIEWS[tab];
  const std::optional<ScanMatcher> scan = scan_matcher(app, pane);
  return with_key<std::optional<std::size_t>>(app, view, [&](auto key_at) {
    // Rows that pass and come first, ties by slot as the stable sort over the walk breaks them.
    const auto place_among = [&](auto pass, auto in_scan) -> std::optional<std::size_t> {
      if (!pass(slot) || !in_scan(slot)) return std::nullopt;
      const auto key = key_at(slot);
      const int ahead = view.ascending ? -1 : 1;  // the sign of a row's order before this one
      std::size_t place = 0;
      for (std::size_t i = 0; i < map.size(); ++i) {
        const int order = three_way(key_at(i), key);
        // Without branches (the outcomes are random, so branches would mispredict); without a
        // scan in_scan is a constant true. A scan is asked only for rows counted otherwise.
        const bool before = pass(i) & ((order == ahead) | ((order == 0) & (i < slot)));
        place += static_cast<std::size_t>(before && in_scan(i));
      }
      return place;
    };
    return with_pass(map, view.filter, [&](auto pass) {
      return scan ? place_among(pass, [&](std::size_t i) { return scan->passes(i); })
                  : place_among(pass, [](std::size_t) { return true; });
    });
  });
}

std::size_t total_rows(const App& app, const TableView& pane) {
  if (frozen_table(pane) != nullptr) {
    return pane.tab == kAfterHoursTab ? held_ah_rows(pane).size() : held_rows(pane).size();
  }
  const SearchQuery query(pane.search);
  std::size_t count = 0;
  if (pane.tab == kAfterHoursTab) {
    for (const AhRow& row : app.ah_rows) count += query.matches(row.sym, row.name) ? 1 : 0;
    return count;
  }
  if (pane.tab == kWatchTab) return get_watch_rows(app, pane).size();
  assert(pane.tab < VIEWS.size());
  if (pane.tab >= VIEWS.size()) return 0;
  const ViewDefinition& view = VIEWS[pane.tab];
  // The length after the cap: counting can stop once the cap is reached.
  const SymbolMap& map = app.symbols;
  const std::size_t total = map.size();
  const std::optional<ScanMatcher> scan = scan_matcher(app, pane);
  with_pass(map, view.filter, [&](auto pass) {
    for (std::size_t slot = 0; slot < total && count < app.max_rows; ++slot) {
      if (!pass(slot)) continue;
      if (scan && !scan->passes(slot)) continue;
      if (query.empty() || query.matches(map.sym(slot), map.name(slot))) ++count;
    }
  });
  return count;
}

std::vector<std::string> view_symbols(const App& app, const TableView& view) {
  std::vector<std::string> syms;
  const auto take = [&syms](auto rows) {
    syms.reserve(rows.size());
    for (auto& row : rows) syms.push_back(std::move(row.sym));
  };
  if (view.tab == kAfterHoursTab) {
    take(get_ah_rows(app, view));
  } else if (view.tab == kWatchTab) {
    take(watch_view_rows(app, view));
  } else {
    take(get_rows(app, view));
  }
  return syms;
}

}  // namespace tickerloom
