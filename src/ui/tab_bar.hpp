#pragma once
// The tab bar of the scanner panel: the nine views, then the search prompt or filter note.

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// "[1:Volume] … [8:All] [9:AH]" with the selected tab highlighted, followed by
// "  Search: <text>_" while typing or "  Filter: <text>" once a search is in force.
term::Line tab_bar_line(const App& app);

// Draws the tab bar on the first line of area, cut at its right end.
void render_tab_bar(const App& app, term::Rect area, term::Buffer& buf);

}  // namespace tickerloom::ui
