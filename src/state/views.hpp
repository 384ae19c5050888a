#pragma once
// The nine views: the table of eight symbol views, row selection and the after-hours rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app.hpp"
#include "state/records.hpp"

namespace tickerloom {

// The field that orders a view.
enum class SortKey : std::uint8_t { Vol = 0, Chg = 1, Gap = 2, Tc = 3, Hodc = 4, Vpm = 5, Sym = 6 };

// A row predicate of a view.
using RowFilter = bool (*)(const SymbolRow&);

// Every row passes.
bool no_filter(const SymbolRow& row);
// Rows with a chg above 0.
bool gainers_filter(const SymbolRow& row);
// Rows with a chg below 0.
bool losers_filter(const SymbolRow& row);
// Rows with at least one new high of the day.
bool hod_filter(const SymbolRow& row);

// One symbol view: its tab label, filter and ordering.
struct ViewDefinition {
  std::string_view label;  // name in the tab bar
  RowFilter filter;        // which rows the view keeps
  SortKey sort_key;        // the field that orders it
  bool ascending;          // false puts the largest value first
  bool by_magnitude;       // compare absolute values (Chg and Gap only)
};

// The eight symbol views, indexed by App::tab; tab 8 (after-hours) has no entry.
inline constexpr std::array<ViewDefinition, 8> VIEWS{{
    {"1:Volume", no_filter, SortKey::Vol, false, false},
    {"2:Gainers", gainers_filter, SortKey::Chg, false, false},
    {"3:Losers", losers_filter, SortKey::Chg, true, false},
    {"4:Gaps", no_filter, SortKey::Gap, false, true},
    {"5:Active", no_filter, SortKey::Tc, false, false},
    {"6:HOD", hod_filter, SortKey::Hodc, false, false},
    {"7:Vol/Min", no_filter, SortKey::Vpm, false, false},
    {"8:All", no_filter, SortKey::Sym, true, false},
}};

// The tab of the after-hours view.
inline constexpr std::size_t kAfterHoursTab = 8;
// The tab of the watch view (the watched symbols), selectable while a symbol is watched.
inline constexpr std::size_t kWatchTab = 9;

// Copies of the rows of view.tab (0..7) in the view's own order: filtered, priced above 0,
// passing view's scan, matching its search, ordered as a stable sort over the map's walk would
// order them, at most max_rows. The user's sort and a freeze play no part.
std::vector<SymbolRow> own_rows(const App& app, const TableView& view);

// Copies of the after-hours rows that match view's search, in list order (no cap).
std::vector<AhRow> own_ah_rows(const App& app, const TableView& view);

// Copies of the rows the table of view.tab (0..7) shows. Frozen: the held rows that match the
// search, in the frozen order. Otherwise own_rows re-ordered by the view's column sort: a sort
// re-orders the rows the view shows (with a cap, the view's own first max_rows), ties in the
// view's own order, absent values last.
std::vector<SymbolRow> get_rows(const App& app, const TableView& view);

// The same for the after-hours view: its matching rows, held or in list order, re-ordered by
// its column sort.
std::vector<AhRow> get_ah_rows(const App& app, const TableView& view);

// The same for the watch view: its rows (get_watch_rows), held while frozen, otherwise
// re-ordered by its column sort.
std::vector<SymbolRow> watch_view_rows(const App& app, const TableView& view);

// The rows get_rows gives (views 0..7) as a table draws them: those copied from the map lack
// their name and sector (absent), which the table does not show. The map keeps those texts
// apart from the figures; reading them for every row drawn took a tenth of the client's time
// with three panes at the market open.
std::vector<SymbolRow> table_rows(const App& app, const TableView& view);

// How many rows view shows: get_rows' length for tab 0..7, get_ah_rows' for tab 8 and
// watch_view_rows' for tab 9. Counts without copying or sorting where it can.
std::size_t total_rows(const App& app, const TableView& view);

// The symbols of the rows view shows, in its order.
std::vector<std::string> view_symbols(const App& app, const TableView& view);

// Where sym stands in the order of view tab (0..7) over all rows that pass the scan of view,
// the search and the row cap aside: 0 for the first; none when the view's filter, price test or
// the scan leaves it out, or it has no row. Where own_rows shows it, this is its index there.
std::optional<std::size_t> view_place(const App& app, const TableView& view, std::size_t tab, std::string_view sym);

}  // namespace tickerloom
