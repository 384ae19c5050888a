/*
 * Composes a frame from summary, panes, detail and overlays, and maps screen cells back to panes,
 * tabs and rows. Both directions get their geometry from pane_boxes and table_panel_layout,
 * recomputed on each call instead of stored from the last frame. A hit test therefore matches the
 * picture only while it is given the screen area and app state that were drawn.
 */
#include "ui/screen.hpp"

#include <algorithm>
#include <mutex>

#include "term/layout.hpp"
#include "ui/alert_log.hpp"
#include "ui/detail.hpp"
#include "ui/feed_overlay.hpp"
#include "ui/help.hpp"
#include "ui/pane_layout.hpp"
#include "ui/scanner_table.hpp"
#include "ui/styles.hpp"
#include "ui/summary.hpp"
#include "ui/tab_bar.hpp"
#include "ui/theme.hpp"

namespace tickerloom::ui {

ScreenLayout screen_layout(term::Rect area) {
  const auto [summary, lower] =
      term::split_vertical(area, {term::Constraint::length(kSummaryHeight), term::Constraint::fill()});
  return ScreenLayout{summary, lower};
}

void render_screen(Shared& shared, term::Buffer& frame, SteadyTime now) {
  std::lock_guard lock(shared.m);
  render_screen_locked(shared.app, frame, now);
}

namespace {

// The border of a pane's box: the terminal's own colours while it is the only one, else white
// for the focused pane and dark gray for the others.
term::Style pane_border(const App& app, const std::vector<PaneBox>& boxes, const PaneBox& box) {
  // Tests the boxes drawn, not the layout chosen, so a pane shown alone because its layout does
  // not fit also gets the default border.
  if (boxes.size() < 2) return {};
  return box.pane == app.focus ? styles::kFocusedPane : styles::kOtherPane;
}

// The box of the pane drawn on cell (column, row), or null.
const PaneBox* box_at(const std::vector<PaneBox>& boxes, std::uint16_t column, std::uint16_t row) {
  const auto it =
      std::find_if(boxes.begin(), boxes.end(), [&](const PaneBox& box) { return box.area.contains(column, row); });
  // Points into the caller's vector, so callers keep the boxes in a local variable while they use
  // the result.
  return it == boxes.end() ? nullptr : &*it;
}

}  // namespace

// Later steps paint over earlier ones, so the order is part of the result: tables, then the
// detail, then overlays. The look goes last because it works on the finished frame from top to
// bottom; anything drawn after it would miss it.
void render_screen_locked(const App& app, term::Buffer& frame, SteadyTime now, std::vector<ShownTop>* shown) {
  const ScreenLayout layout = screen_layout(frame.area());
  render_summary(app, layout.summary, frame, now);
  const std::vector<PaneBox> boxes = pane_boxes(app, frame.area());
  for (const PaneBox& box : boxes) {
    render_table(app, box.pane, box.area, frame, now, pane_border(app, boxes, box), shown);
  }
  // Over the focused pane only: a frame that redraws the summary alone leaves it be.
  for (const PaneBox& box : boxes) {
    if (box.pane == app.focus) render_detail(app, box.area, frame);
  }
  render_overlays(app, frame.area(), frame, now);
  apply_look(app.look, frame, frame.area().top(), frame.area().bottom());
}

void render_overlays(const App& app, term::Rect screen, term::Buffer& frame, SteadyTime now) {
  if (app.help_open) render_help(screen, app.help_scroll, frame);
  if (app.alert_log_open) render_alert_log(app, screen, frame);
  if (app.feed_open) render_feed_overlay(app, screen, now, frame);
}

std::vector<PaneBox> pane_boxes(const App& app, term::Rect screen) {
  const term::Rect panel = screen_layout(screen).lower;
  // The count check also guards the indexing of app.panes by box number. The fallback box carries
  // the focused pane's index, so clicks and paging still reach the right pane. Two panes side by
  // side on 160 columns would get 80 each, under the 87 needed, so one pane takes all 160.
  if (app.panes.size() != pane_count(app.layout) || !layout_fits(app.layout, screen)) {
    return {PaneBox{app.focus, panel}};
  }
  const std::vector<term::Rect> areas = layout_boxes(app.layout, panel);
  std::vector<PaneBox> boxes;
  boxes.reserve(areas.size());
  for (std::size_t pane = 0; pane < areas.size(); ++pane) boxes.push_back(PaneBox{pane, areas[pane]});
  return boxes;
}

std::optional<std::size_t> pane_at(const App& app, term::Rect screen, std::uint16_t column, std::uint16_t row) {
  const std::vector<PaneBox> boxes = pane_boxes(app, screen);
  const PaneBox* box = box_at(boxes, column, row);
  if (box == nullptr) return std::nullopt;
  return box->pane;
}

std::optional<std::size_t> tab_at(const App& app, term::Rect screen, std::uint16_t column, std::uint16_t row) {
  const std::vector<PaneBox> boxes = pane_boxes(app, screen);
  const PaneBox* box = box_at(boxes, column, row);
  if (box == nullptr) return std::nullopt;
  const auto panel = table_panel_layout(box->area);
  if (!panel || !panel->bar.contains(column, row)) return std::nullopt;
  const std::size_t x = column - panel->bar.x;
  for (const TabLabel& label : tab_labels(app, app.panes[box->pane], panel->bar.width)) {
    // Label ranges are half open and counted from the bar's left edge: a label from 0 to 10 is hit
    // at 0 to 9.
    if (x >= label.begin && x < label.end) return label.tab;
  }
  return std::nullopt;
}

std::optional<std::size_t> row_at(const App& app, term::Rect screen, std::size_t count, std::uint16_t column,
                                  std::uint16_t row) {
  const std::vector<PaneBox> boxes = pane_boxes(app, screen);
  const PaneBox* box = box_at(boxes, column, row);
  if (box == nullptr) return std::nullopt;
  const auto panel = table_panel_layout(box->area);
  // The table's first line is its header.
  if (!panel || !panel->table.contains(column, row) || row == panel->table.y) return std::nullopt;
  const std::size_t at = window_start(app.panes[box->pane].scroll, count) + (row - panel->table.y - 1);
  // Blank lines under the last row belong to the table area but hold no row.
  if (at >= count) return std::nullopt;
  return at;
}

std::uint16_t table_page_size(const App& app, term::Rect screen, std::size_t pane) {
  for (const PaneBox& box : pane_boxes(app, screen)) {
    if (box.pane != pane) continue;
    const auto panel = table_panel_layout(box.area);
    // A pane hidden by the single-pane fallback is never matched in this loop and ends at the 0
    // below.
    return panel ? panel->table.height : 0;
  }
  return 0;
}

}  // namespace tickerloom::ui
