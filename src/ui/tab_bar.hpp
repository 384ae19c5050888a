#pragma once
// The tab bar of a table pane: the nine views, then the search prompt or filter note.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// "[1:Volume] … [8:All] [9:AH]" (and " [0:Watch]" while a symbol is watched) with view's selected
// tab highlighted, followed by "  Search: <text>_" while typing or "  Filter: <text>" once a
// search is in force; while the view's table is frozen, "  Frozen" before the filter note or
// after the prompt; while a scan is in force, "  Scan: <text>" before those notes (after a
// search prompt). While a scan is typed, "  Scan: <text>_" and, once Enter found it wrong, what
// is wrong in red take the prompt's place. Where the labels and a prompt (with its error) do
// not fit in width cells, the labels give way to the prompt: the unselected ones shrink to
// their digit ("[2]"), the last first, then go, the last first, and the selected one last;
// the notes after a prompt are cut at the edge.
term::Line tab_bar_line(const App& app, const TableView& view, std::size_t width = SIZE_MAX);

// Where one tab label sits on the bar: cells [begin, end) counted from the bar's left end.
struct TabLabel {
  std::size_t tab;    // the view the label selects (0..9)
  std::size_t begin;  // first cell of the label
  std::size_t end;    // one past its last cell
};

// The labels of tab_bar_line(app, view, width), left to right, where they are drawn.
std::vector<TabLabel> tab_labels(const App& app, const TableView& view, std::size_t width = SIZE_MAX);

// Draws the tab bar of view on the first line of area, cut at its right end.
void render_tab_bar(const App& app, const TableView& view, term::Rect area, term::Buffer& buf);

}  // namespace tickerloom::ui
