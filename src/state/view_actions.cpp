#include "state/view_actions.hpp"

#include <span>

#include "state/column_sort.hpp"
#include "state/freeze.hpp"
#include "state/views.hpp"

namespace tickerloom {
namespace {

// Sets the sort of the focused pane's view; the table starts again from its first row. Rows
// that come to the top by the user's re-ordering are no alert: the pane's top rows start afresh.
void set_sort(App& app, ColumnSort sort) {
  TableView& view = app.pane();
  ColumnSort& current = view.sorts[view.tab];
  if (current == sort) return;
  current = sort;
  view.scroll = 0;
  app.alerts.reset_top(app.focus);
  if (frozen_table(view) != nullptr) order_frozen(view);
}

}  // namespace

void select_view(App& app, std::size_t pane, std::size_t tab) {
  TableView& view = app.panes[pane];
  if (tab != view.tab) {
    view.frozen.reset();
    // The views without top rows (after-hours, watch list) draw none to compare with: coming
    // back from one must not compare with rows from before the visit.
    app.alerts.reset_top(pane);
  }
  view.tab = tab;
  view.scroll = 0;
}

void select_view(App& app, std::size_t tab) { select_view(app, app.focus, tab); }

void toggle_freeze(App& app) {
  app.alerts.reset_top(app.focus);  // the top rows of a table held or let go start afresh
  TableView& view = app.pane();
  if (frozen_table(view) != nullptr) {
    view.frozen.reset();
  } else {
    freeze(app);
  }
}

void sort_next_column(App& app) {
  const TableView& view = app.pane();
  const std::span<const SortColumn> columns =
      view.tab == kAfterHoursTab ? std::span<const SortColumn>(kAfterHoursSortColumns) : kSymbolSortColumns;
  set_sort(app, next_sort(view.sorts[view.tab], columns));
}

void reverse_sort(App& app) {
  const TableView& view = app.pane();
  set_sort(app, reversed_sort(view.sorts[view.tab]));
}

}  // namespace tickerloom
