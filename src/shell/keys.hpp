#pragma once
// The program's reaction to the keyboard.

#include <chrono>
#include <cstddef>

#include "state/app.hpp"
#include "term/event.hpp"
#include "term/rect.hpp"

namespace tickerloom {

// view's scroll moved down by lines, stopping where the last page of its view is full (0 when
// everything fits on one page).
std::size_t scroll_down(const App& app, const TableView& view, std::size_t lines, std::size_t page_size);

// view's scroll moved up by lines, stopping at 0.
std::size_t scroll_up(const TableView& view, std::size_t lines);

// Applies one key to the view state of app (the focused pane's tab, scroll, search,
// search_mode, scan and its prompt, frozen table and column sorts; the panes and the focus; the
// overlays and the scroll of the help and the alert log, alerts on or off, the detail, the watch
// list), on a screen of the given area, as the last frame drew it: paging moves by the focused
// pane's table lines. The caller holds the state's lock. Returns true to quit. While the help
// overlay is open only ?, Esc and q (close it) and Up, Down, k, j, Page Up and Page Down (scroll
// it within the screen; ? opens it at its top) act; while the alert log is open only !, Esc and q
// (close it) and the same scroll keys (! opens it at its newest alerts) act, and while the feed
// overlay is open only i, Esc and q, and they close it. While the detail is open only Up, Down, k
// and j (move along the focused pane's view), w (watch or unwatch) and Enter, Esc and q (close)
// act. In normal mode Enter opens the detail of the first row on screen, f opens the scan prompt
// (while it is open only characters, Backspace, Enter, Esc, Up and Down act), 0 selects the watch
// view while a symbol is watched, Space freezes or lets go the table on screen, s and S sort it,
// i opens the feed overlay, t cycles the colour themes and T the stripe's form (their note shows
// from now on), p shares the table panel in the next layout that fits the screen and Tab moves
// the focus to the next pane.
bool handle_key(const term::KeyEvent& key, App& app, term::Rect screen,
                SteadyTime now = std::chrono::steady_clock::now());

}  // namespace tickerloom
