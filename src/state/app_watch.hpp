#pragma once
// How the watch list meets the state: watching and unwatching, the rows of the watch view, and
// the last rows of tracked symbols (the watched ones and the detail's) that left the feed.

#include <optional>
#include <string_view>
#include <vector>

#include "state/app.hpp"
#include "state/records.hpp"

namespace tickerloom {

// The row of sym: the state's, else the last one kept after it left the feed (for a watched
// symbol or the detail's), else the last one a pane's frozen table holds; none when there is
// none.
std::optional<SymbolRow> tracked_row(const App& app, std::string_view sym);

// Whether sym has a row in the state now.
bool in_feed(const App& app, std::string_view sym);

// The after-hours row of a symbol the after-hours list holds and the symbol rows do not, else
// null.
const AhRow* after_hours_only_row(const App& app, std::string_view sym);

// Watches sym or stops watching it. Unwatching the last symbol selects the first view in the
// panes that show the watch view.
void toggle_watch(App& app, std::string_view sym);

// The rows of the watch view: each watched symbol's tracked_row, else the figures of its
// after_hours_only_row (last, Chg%, Vol, $Vol), else a row holding only the symbol; in the
// order watched, those that match view's search; no cap, no price test.
std::vector<SymbolRow> get_watch_rows(const App& app, const TableView& view);

// Before a snapshot replaces the rows: keeps a copy of the rows of the tracked symbols, should
// the snapshot leave them out. Costs a lookup per tracked symbol.
void keep_tracked_rows(App& app);

// After the snapshot: drops the copies of symbols the state holds again.
void drop_kept_rows_in_feed(App& app);

// Drops the copies of symbols no longer tracked (unwatched, detail closed or moved on).
void drop_untracked_rows(App& app);

}  // namespace tickerloom
