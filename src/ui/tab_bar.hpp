#pragma once
// The tab bar of the scanner panel: the nine views, then the search prompt or filter note.

#include <cstddef>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// "[1:Volume] … [8:All] [9:AH]" (and " [0:Watch]" while a symbol is watched) with the selected
// tab highlighted, followed by "  Search: <text>_" while typing or "  Filter: <text>" once a
// search is in force; while the view's table is frozen, "  Frozen" before the filter note or
// after the prompt.
term::Line tab_bar_line(const App& app);

// Where one tab label sits on the bar: cells [begin, end) counted from the bar's left end.
struct TabLabel {
  std::size_t tab;    // the view the label selects (0..9)
  std::size_t begin;  // first cell of the label
  std::size_t end;    // one past its last cell
};

// The labels of tab_bar_line(app), left to right, where they are drawn.
std::vector<TabLabel> tab_labels(const App& app);

// Draws the tab bar on the first line of area, cut at its right end.
void render_tab_bar(const App& app, term::Rect area, term::Buffer& buf);

}  // namespace tickerloom::ui
