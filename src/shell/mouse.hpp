#pragma once
// The program's reaction to the mouse: the wheel scrolls the pane under the pointer, a click
// focuses the pane it lands in, and there a click on a tab label selects its view and one on a
// table row opens the detail of its symbol.

#include <cstddef>

#include "state/app.hpp"
#include "term/event.hpp"
#include "term/rect.hpp"

namespace tickerloom {

// Table lines one wheel step scrolls.
inline constexpr std::size_t kWheelLines = 3;

// Applies one mouse event to the view state of app, on a screen of the given area laid out as
// the last frame drew it: wheel up and down scroll the pane under the pointer (the focused one
// when the pointer is on no pane) by kWheelLines within the limits of the Up and Down keys; a
// left press in a pane focuses it, and on a tab label of its bar selects that view and scrolls
// to the top (another view than the one the pane shows lets a frozen table go), on a table row
// opens the detail of its symbol. Every other event, and every event while an overlay (help,
// alert log, feed, detail) is open, changes nothing.
// The caller holds the state's lock.
void handle_mouse(const term::MouseEvent& mouse, App& app, term::Rect screen);

}  // namespace tickerloom
