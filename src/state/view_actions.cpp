#include "state/view_actions.hpp"

#include <span>

#include "state/column_sort.hpp"
#include "state/freeze.hpp"
#include "state/views.hpp"

namespace tickerloom {
namespace {

// Sets the sort of the view on screen; the table starts again from its first row. Rows that
// come to the top by the user's re-ordering are no alert: the top rows start afresh.
void set_sort(App& app, ColumnSort sort) {
  ColumnSort& current = app.sorts[app.tab];
  if (current == sort) return;
  current = sort;
  app.scroll = 0;
  app.alerts.reset_top();
  if (frozen_table(app) != nullptr) order_frozen(app);
}

}  // namespace

void select_view(App& app, std::size_t tab) {
  if (tab != app.tab) {
    app.frozen.reset();
    // The views without top rows (after-hours, watch list) draw none to compare with: coming
    // back from one must not compare with rows from before the visit.
    app.alerts.reset_top();
  }
  app.tab = tab;
  app.scroll = 0;
}

void toggle_freeze(App& app) {
  app.alerts.reset_top();  // the top rows of a table held or let go start afresh
  if (frozen_table(app) != nullptr) {
    app.frozen.reset();
  } else {
    freeze(app);
  }
}

void sort_next_column(App& app) {
  const std::span<const SortColumn> columns =
      app.tab == kAfterHoursTab ? std::span<const SortColumn>(kAfterHoursSortColumns) : kSymbolSortColumns;
  set_sort(app, next_sort(app.sorts[app.tab], columns));
}

void reverse_sort(App& app) { set_sort(app, reversed_sort(app.sorts[app.tab])); }

}  // namespace tickerloom
