/*
 * Divides the table panel among the panes of a layout and decides whether that layout is usable on
 * a screen. The fit test builds the same boxes that get drawn, then measures them, so drawing and
 * testing cannot disagree. Stepping to another layout runs that test on each candidate in turn.
 */
#include "ui/pane_layout.hpp"

#include <algorithm>

#include "term/layout.hpp"
#include "ui/scanner_table.hpp"
#include "ui/screen.hpp"

namespace tickerloom::ui {
namespace {

// Rows of symbols a pane drawn over box shows below its header.
std::uint16_t symbol_rows(term::Rect box) {
  // The table's height includes its header, hence the minus one. An inside 12 lines high leaves 9
  // for the table after bar, spacer and legend, so 8 symbols show.
  const auto panel = table_panel_layout(box);
  return panel && panel->table.height > 1 ? static_cast<std::uint16_t>(panel->table.height - 1) : 0;
}

}  // namespace

std::vector<term::Rect> layout_boxes(PaneLayout layout, term::Rect panel) {
  constexpr term::Constraint kShare = term::Constraint::fill();
  switch (layout) {
    case PaneLayout::One:
      return {panel};
    case PaneLayout::TwoSideBySide: {
      const auto boxes = term::split_horizontal(panel, {kShare, kShare});
      return {boxes.begin(), boxes.end()};
    }
    case PaneLayout::ThreeSideBySide: {
      const auto boxes = term::split_horizontal(panel, {kShare, kShare, kShare});
      return {boxes.begin(), boxes.end()};
    }
    case PaneLayout::TwoStacked: {
      const auto boxes = term::split_vertical(panel, {kShare, kShare});
      return {boxes.begin(), boxes.end()};
    }
  }
  return {panel};
}

bool layout_fits(PaneLayout layout, term::Rect screen) {
  const std::vector<term::Rect> boxes = layout_boxes(layout, screen_layout(screen).lower);
  switch (layout) {
    case PaneLayout::One:
      return true;
    case PaneLayout::TwoSideBySide:
    case PaneLayout::ThreeSideBySide:
      // With even shares, two panes need a screen 174 columns wide and three need 261.
      return std::all_of(boxes.begin(), boxes.end(), [](term::Rect box) { return box.width >= kSidePaneWidth; });
    case PaneLayout::TwoStacked:
      return std::all_of(boxes.begin(), boxes.end(),
                         [](term::Rect box) { return symbol_rows(box) >= kStackedPaneRows; });
  }
  return false;
}

PaneLayout next_layout(PaneLayout current, term::Rect screen) {
  const auto at = std::find(kPaneLayouts.begin(), kPaneLayouts.end(), current);
  // A layout missing from the list counts as the first entry, so the search starts at the second.
  const std::size_t i = at == kPaneLayouts.end() ? 0 : static_cast<std::size_t>(at - kPaneLayouts.begin());
  for (std::size_t step = 1; step < kPaneLayouts.size(); ++step) {
    const PaneLayout next = kPaneLayouts[(i + step) % kPaneLayouts.size()];
    if (layout_fits(next, screen)) return next;
  }
  return PaneLayout::One;
}

}  // namespace tickerloom::ui
