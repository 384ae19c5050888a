#pragma once
// Where the panes of the table panel go: the boxes of a layout's panes, which layouts fit a
// screen, and the layout p steps to.

#include <cstdint>
#include <vector>

#include "state/panes.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// Columns a pane beside another takes at least, its border included: the table views' 85
// columns and the box's two sides, the width one pane's table needs.
inline constexpr std::uint16_t kSidePaneWidth = 87;
// Rows of symbols each of two stacked panes shows at least, below its header.
inline constexpr std::uint16_t kStackedPaneRows = 8;

// The boxes of layout's panes over panel (the table panel's area), in pane order: side by side
// from the left or stacked from the top, an even share each and the remainder to the last.
std::vector<term::Rect> layout_boxes(PaneLayout layout, term::Rect panel);

// Whether layout fits a screen of the given area: one pane always; panes side by side when each
// box is kSidePaneWidth columns wide; stacked ones when each shows kStackedPaneRows rows.
bool layout_fits(PaneLayout layout, term::Rect screen);

// The layout p steps to from current on screen: the next one of kPaneLayouts, going round,
// that fits (one pane when no other does).
PaneLayout next_layout(PaneLayout current, term::Rect screen);

}  // namespace tickerloom::ui
