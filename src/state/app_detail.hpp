#pragma once
// The detail of one symbol, drawn over the focused pane: opening, closing, and moving it along
// the rows of that pane's view.

#include <string>

#include "state/app.hpp"

namespace tickerloom {

// Opens the detail of sym (or moves an open one to it).
void open_detail(App& app, std::string sym);

// Closes the detail.
void close_detail(App& app);

// Moves the detail to the row step rows away in the focused pane's view order (-1 the row before,
// 1 the row after), as the table shows it (search and row cap applied). Nothing happens when
// no row is there, or the detail's symbol is not among the view's rows.
void move_detail(App& app, int step);

}  // namespace tickerloom
