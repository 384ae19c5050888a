#pragma once
// The program's reaction to the mouse: the wheel scrolls the table, a click on a tab
// label selects its view, a click on a table row opens its detail.

#include <cstddef>

#include "state/app.hpp"
#include "term/event.hpp"
#include "term/rect.hpp"

namespace tickerloom {

// Table lines one wheel step scrolls.
inline constexpr std::size_t kWheelLines = 3;

// Applies one mouse event to the view state of app: wheel up and down scroll by kWheelLines
// within the limits of the Up and Down keys; a left press on a tab label of the screen
// (laid out over screen as it is drawn) selects that view and scrolls to the top (another view
// than the one on screen lets a frozen table go), one on a table row opens the detail of its
// symbol. Every other event, and every event while an overlay (help, alert log, feed, detail)
// is open, changes nothing.
// The caller holds the state's lock.
void handle_mouse(const term::MouseEvent& mouse, App& app, std::size_t page_size, term::Rect screen);

}  // namespace tickerloom
