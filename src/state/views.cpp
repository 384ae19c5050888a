#include "state/views.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "state/search.hpp"

namespace tickerloom {

bool no_filter(const SymbolRow&) { return true; }
bool gainers_filter(const SymbolRow& row) { return row.chg && *row.chg > 0.0; }
bool losers_filter(const SymbolRow& row) { return row.chg && *row.chg < 0.0; }
bool hod_filter(const SymbolRow& row) { return row.hodc != 0; }

namespace {

// Whether the view keeps the row: its filter, a positive last price, then the search.
bool keeps(const ViewSpec& view, const SearchQuery& query, const SymbolRow& row) {
  return view.filter(row) && row.last > 0.0 && query.matches(row.sym, row.name);
}

// Calls body with the view's filter as a callable the compiler can inline for the filters
// defined here; the walk over the map runs it for every row.
template <class Body>
decltype(auto) with_filter(RowFilter filter, Body body) {
  if (filter == no_filter) return body([](const SymbolRow&) { return true; });
  if (filter == gainers_filter) return body([](const SymbolRow& r) { return gainers_filter(r); });
  if (filter == losers_filter) return body([](const SymbolRow& r) { return losers_filter(r); });
  if (filter == hod_filter) return body([](const SymbolRow& r) { return hod_filter(r); });
  return body(filter);
}

// The float sort value: absent counts as 0.0. A NaN is compared as 0.0 too, which keeps the
// order a strict weak one (a NaN "equal to everything" would not be, and sorting with such a
// comparison is undefined).
double float_key(const std::optional<double>& value, bool by_magnitude) {
  double v = value.value_or(0.0);
  if (std::isnan(v)) v = 0.0;
  return by_magnitude ? std::fabs(v) : v;
}

// Sign of the comparison of two sort values.
template <class T>
int three_way(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
// A symbol as a sort value: its first eight bytes as one big-endian number (zero-padded), so
// most comparisons are one integer compare, with the whole text (byte-wise, one pass)
// deciding prefix ties.
struct SymKey {
  std::uint64_t prefix;
  std::string_view text;
};
SymKey sym_key(std::string_view sym) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, sym.data(), std::min<std::size_t>(sym.size(), 8));
  std::uint64_t prefix = 0;
  for (unsigned char b : bytes) prefix = prefix << 8 | b;
  return {prefix, sym};
}
int three_way(const SymKey& a, const SymKey& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  return a.text.compare(b.text);
}

// A kept row, its sort value, and its place in the walk (which breaks ties as a stable sort
// of the walk would).
template <class K>
struct Candidate {
  K key;
  std::size_t walk_index;
  const SymbolRow* row;
};

// The first max_rows kept rows in view order. Rather than copying and sorting every row, it
// gathers candidates during one walk, and whenever the buffer holds four times the cap it
// keeps only the best max_rows (a partial selection) and from then on skips at once every
// row that cannot beat the worst of those. Ties are broken by walk index, so the result is
// exactly the stable sort's prefix, in time linear in the rows whatever the walk's order.
template <class K, class KeyOf, class Filter>
std::vector<SymbolRow> select_rows(const App& app, const ViewSpec& view, KeyOf key_of, Filter filter) {
  const std::size_t cap = app.max_rows;
  if (cap == 0) return {};
  const SearchQuery query(app.search);
  const bool searching = !query.empty();
  const bool ascending = view.ascending;
  const auto before = [ascending](const Candidate<K>& a, const Candidate<K>& b) {
    const int order = three_way(a.key, b.key);
    if (order != 0) return ascending ? order < 0 : order > 0;
    return a.walk_index < b.walk_index;
  };
  const std::size_t total = app.symbols.size();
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
  std::size_t walk_index = 0;
  const auto end = app.symbols.end();
  for (auto it = app.symbols.begin(); it != end;) {
    const SymbolRow& row = it->second;
    // The walk is bound by fetching each node; ask for the next one while this one is judged.
    if (++it != end) __builtin_prefetch(&it->second.last);
    if (!filter(row) || !(row.last > 0.0)) continue;
    if (searching && !query.matches(row.sym, row.name)) continue;
    const Candidate<K> c{key_of(row), walk_index++, &row};
    if (bounded && !before(c, bound)) continue;
    buffer.push_back(c);
    if (buffer.size() == limit) {
      trim();
      bound = buffer.back();
      bounded = true;
    }
  }
  if (buffer.size() > cap) trim();
  std::sort(buffer.begin(), buffer.end(), before);
  std::vector<SymbolRow> rows;
  rows.reserve(buffer.size());
  for (const Candidate<K>& c : buffer) rows.push_back(*c.row);
  return rows;
}

// The same, with the view's filter inlined.
template <class K, class KeyOf>
std::vector<SymbolRow> select_rows(const App& app, const ViewSpec& view, KeyOf key_of) {
  return with_filter(view.filter, [&](auto filter) { return select_rows<K>(app, view, key_of, filter); });
}

}  // namespace

std::vector<SymbolRow> get_rows(const App& app) {
  assert(app.tab < VIEWS.size());
  if (app.tab >= VIEWS.size()) return {};
  const ViewSpec& view = VIEWS[app.tab];
  const bool magnitude = view.by_magnitude;
  switch (view.sort_key) {
    case SortKey::Vol:
      return select_rows<std::int64_t>(app, view, [](const SymbolRow& r) { return r.vol; });
    case SortKey::Tc:
      return select_rows<std::int64_t>(app, view, [](const SymbolRow& r) { return r.tc; });
    case SortKey::Vpm:
      return select_rows<std::int64_t>(app, view, [](const SymbolRow& r) { return r.vpm; });
    case SortKey::Hodc:
      return select_rows<std::uint32_t>(app, view, [](const SymbolRow& r) { return r.hodc; });
    case SortKey::Chg:
      return select_rows<double>(app, view,
                                 [magnitude](const SymbolRow& r) { return float_key(r.chg, magnitude); });
    case SortKey::Gap:
      return select_rows<double>(app, view,
                                 [magnitude](const SymbolRow& r) { return float_key(r.gap, magnitude); });
    case SortKey::Sym:
      return select_rows<SymKey>(app, view, [](const SymbolRow& r) { return sym_key(r.sym); });
  }
  return {};
}

std::vector<AhRow> get_ah_rows(const App& app) {
  const SearchQuery query(app.search);
  std::vector<AhRow> rows;
  for (const AhRow& row : app.ah_rows) {
    if (query.matches(row.sym, row.name)) rows.push_back(row);
  }
  return rows;
}

std::size_t total_rows(const App& app) {
  const SearchQuery query(app.search);
  std::size_t count = 0;
  if (app.tab == kAfterHoursTab) {
    for (const AhRow& row : app.ah_rows) count += query.matches(row.sym, row.name) ? 1 : 0;
    return count;
  }
  assert(app.tab < VIEWS.size());
  if (app.tab >= VIEWS.size()) return 0;
  const ViewSpec& view = VIEWS[app.tab];
  // The length after the cap: counting can stop once the cap is reached.
  const auto end = app.symbols.end();
  for (auto it = app.symbols.begin(); it != end && count < app.max_rows;) {
    const SymbolRow& row = it->second;
    if (++it != end) __builtin_prefetch(&it->second.last);
    if (keeps(view, query, row)) ++count;
  }
  return count;
}

}  // namespace tickerloom
