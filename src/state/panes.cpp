#include "state/panes.hpp"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "state/app.hpp"
#include "state/views.hpp"

namespace tickerloom {
namespace {

// The view after tab in the order of the digit keys: 1 to 9, then 0 while a symbol is watched,
// then 1 again.
std::size_t next_tab(const App& app, std::size_t tab) {
  if (tab == kWatchTab) return 0;
  if (tab == kAfterHoursTab) return app.watch.empty() ? 0 : kWatchTab;
  return tab + 1;
}

// Whether a pane of panes shows view tab.
bool shown(const std::vector<TableView>& panes, std::size_t tab) {
  return std::any_of(panes.begin(), panes.end(), [tab](const TableView& view) { return view.tab == tab; });
}

// The view of a pane added beside panes: the first after the focused pane's that none of them
// shows (there are more views than panes).
TableView added_pane(const App& app, const std::vector<TableView>& panes) {
  TableView view;
  view.tab = next_tab(app, app.pane().tab);
  for (std::size_t tried = 0; tried < kWatchTab && shown(panes, view.tab); ++tried) view.tab = next_tab(app, view.tab);
  return view;
}

}  // namespace

std::size_t pane_count(PaneLayout layout) {
  switch (layout) {
    case PaneLayout::One:
      return 1;
    case PaneLayout::TwoSideBySide:
    case PaneLayout::TwoStacked:
      return 2;
    case PaneLayout::ThreeSideBySide:
      return 3;
  }
  return 1;
}

void set_layout(App& app, PaneLayout layout) {
  const std::size_t count = pane_count(layout);
  std::vector<TableView>& panes = app.panes;
  // The last panes go first, the focused one never: it moves down into the place left.
  while (panes.size() > count) {
    const std::size_t drop = app.focus == panes.size() - 1 ? panes.size() - 2 : panes.size() - 1;
    panes.erase(panes.begin() + static_cast<std::ptrdiff_t>(drop));
    if (drop < app.focus) --app.focus;
  }
  while (panes.size() < count) {
    TableView view = added_pane(app, panes);
    panes.push_back(std::move(view));
  }
  app.layout = layout;
  app.alerts.reset_top();  // the panes' places changed: their top rows are new baselines
  assert(app.focus < panes.size());
}

void focus_pane(App& app, std::size_t pane) {
  assert(pane < app.panes.size());
  if (pane == app.focus || pane >= app.panes.size()) return;
  TableView& left = app.pane();
  left.search_mode = false;
  left.scan_mode = false;
  left.scan_error.reset();
  left.scan_recalled.reset();
  app.focus = pane;
}

void focus_next_pane(App& app) { focus_pane(app, (app.focus + 1) % app.panes.size()); }

}  // namespace tickerloom
