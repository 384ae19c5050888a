#pragma once
// What the view keys do to the view state: choosing a view, freezing its table, sorting it.
// Each acts on one pane: the focused one, unless a pane is named.

#include <cstddef>

#include "state/app.hpp"

namespace tickerloom {

// Shows view tab (0..9) in pane (an index into app.panes) from its first row; choosing another
// view than the one the pane shows lets its frozen table go.
void select_view(App& app, std::size_t pane, std::size_t tab);

// The same in the focused pane.
void select_view(App& app, std::size_t tab);

// Freezes the table of the focused pane, or lets a frozen one go (the scroll stays). Either
// way the pane's top-rows alert check starts afresh, as after a new sort.
void toggle_freeze(App& app);

// Sorts the focused pane's view by its next column, largest first; after the last column it
// takes its own order again. The table shows its first row; a frozen table re-orders its held
// rows once, by their values now, and holds that order.
void sort_next_column(App& app);

// Reverses the direction of the column sort of the focused pane's view, as sort_next_column
// re-orders; the view's own order has no direction and stays.
void reverse_sort(App& app);

}  // namespace tickerloom
