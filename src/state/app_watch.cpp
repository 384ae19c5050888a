/*
 * Finds the row to show for a symbol even after the feed has dropped it, and builds the watch view
 * from such rows. A lookup goes from the live rows to the kept copies and then to the frozen
 * tables. Around a snapshot, the copies are taken before the rows are replaced, and those whose
 * symbols came back are dropped afterwards. These functions take no lock, so the caller holds the
 * one that guards app.
 */
#include "state/app_watch.hpp"

#include <algorithm>

#include "state/freeze.hpp"
#include "state/search.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"

namespace tickerloom {
namespace {

bool tracked(const App& app, std::string_view sym) { return app.watch.contains(sym) || app.detail == sym; }

}  // namespace

std::optional<SymbolRow> tracked_row(const App& app, std::string_view sym) {
  // The live row comes first because an update can bring a symbol back while its old copy is still
  // kept.
  if (std::optional<SymbolRow> row = app.symbols.find(sym)) return row;
  const auto it = std::find_if(app.kept_rows.begin(), app.kept_rows.end(),
                               [sym](const SymbolRow& row) { return row.sym == sym; });
  if (it != app.kept_rows.end()) return *it;
  // A frozen table holds the last values of its rows whose symbols left.
  for (const TableView& view : app.panes) {
    const FrozenTable* frozen = frozen_table(view);
    if (frozen == nullptr) continue;
    for (const HeldRow<SymbolRow>& held : frozen->rows) {
      if (held.row.sym == sym) return held.row;
    }
  }
  return std::nullopt;
}

bool in_feed(const App& app, std::string_view sym) { return app.symbols.contains(sym); }

// The result points into app.ah_rows, so it must not be used after that list changes.
const AhRow* after_hours_only_row(const App& app, std::string_view sym) {
  if (app.symbols.contains(sym)) return nullptr;
  const auto it = std::find_if(app.ah_rows.begin(), app.ah_rows.end(), [sym](const AhRow& ah) { return ah.sym == sym; });
  return it == app.ah_rows.end() ? nullptr : &*it;
}

void toggle_watch(App& app, std::string_view sym) {
  if (app.watch.toggle(sym)) return;
  // The copy stays if the symbol is still the detail's.
  drop_untracked_rows(app);
  if (!app.watch.empty()) return;
  for (std::size_t pane = 0; pane < app.panes.size(); ++pane) {
    if (app.panes[pane].tab == kWatchTab) select_view(app, pane, 0);
  }
}

std::vector<SymbolRow> get_watch_rows(const App& app, const TableView& view) {
  const SearchQuery query(view.search);
  std::vector<SymbolRow> rows;
  for (const std::string& sym : app.watch.symbols()) {
    std::optional<SymbolRow> row = tracked_row(app, sym);
    // The after-hours list is searched only when no tracked row was found, so its figures never
    // replace a tracked row's.
    if (const AhRow* ah = !row ? after_hours_only_row(app, sym) : nullptr) {
      SymbolRow& after_hours = row.emplace();
      after_hours.sym = ah->sym;
      after_hours.name = ah->name;
      after_hours.last = ah->last;
      after_hours.chg = ah->chg;
      after_hours.vol = ah->vol;
      after_hours.dvol = ah->dvol;
    }
    if (row) {
      if (query.matches(row->sym, row->name)) rows.push_back(std::move(*row));
    } else if (query.matches(sym, std::nullopt)) {
      SymbolRow& bare = rows.emplace_back();
      bare.sym = sym;
    }
  }
  return rows;
}

void keep_tracked_rows(App& app) {
  const auto keep = [&app](std::string_view sym) {
    std::optional<SymbolRow> row = app.symbols.find(sym);
    // A symbol already gone keeps its earlier copy, which therefore outlasts several snapshots
    // without it.
    if (!row) return;
    const auto it = std::find_if(app.kept_rows.begin(), app.kept_rows.end(),
                                 [sym](const SymbolRow& kept) { return kept.sym == sym; });
    if (it == app.kept_rows.end()) {
      app.kept_rows.push_back(std::move(*row));
    } else {
      *it = std::move(*row);
    }
  };
  for (const std::string& sym : app.watch.symbols()) keep(sym);
  if (app.detail) keep(*app.detail);
}

// Run before the new rows are assigned, this would drop the copies just taken, as their symbols
// are still in the map.
void drop_kept_rows_in_feed(App& app) {
  std::erase_if(app.kept_rows, [&app](const SymbolRow& row) { return app.symbols.contains(row.sym); });
}

void drop_untracked_rows(App& app) {
  std::erase_if(app.kept_rows, [&app](const SymbolRow& row) { return !tracked(app, row.sym); });
}

}  // namespace tickerloom
