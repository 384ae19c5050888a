#include "ui/screen.hpp"

#include <mutex>

#include "term/layout.hpp"
#include "ui/alert_log.hpp"
#include "ui/detail.hpp"
#include "ui/feed_overlay.hpp"
#include "ui/help.hpp"
#include "ui/scanner_table.hpp"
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

void render_screen_locked(const App& app, term::Buffer& frame, SteadyTime now, std::optional<ShownTop>* shown) {
  const ScreenLayout layout = screen_layout(frame.area());
  render_summary(app, layout.summary, frame, now);
  render_table(app, layout.lower, frame, now, shown);
  // Over the table panel only: a frame that redraws the summary alone leaves it be.
  render_detail(app, layout.lower, frame);
  render_overlays(app, frame.area(), frame, now);
  apply_look(app.look, frame, frame.area().top(), frame.area().bottom());
}

void render_overlays(const App& app, term::Rect screen, term::Buffer& frame, SteadyTime now) {
  if (app.help_open) render_help(screen, app.help_scroll, frame);
  if (app.alert_log_open) render_alert_log(app, screen, frame);
  if (app.feed_open) render_feed_overlay(app, screen, now, frame);
}

std::optional<std::size_t> tab_at(const App& app, term::Rect screen, std::uint16_t column, std::uint16_t row) {
  const auto panel = table_panel_layout(screen_layout(screen).lower);
  if (!panel || !panel->bar.contains(column, row)) return std::nullopt;
  const std::size_t x = column - panel->bar.x;
  for (const TabLabel& label : tab_labels(app, panel->bar.width)) {
    if (x >= label.begin && x < label.end) return label.tab;
  }
  return std::nullopt;
}

std::optional<std::size_t> row_at(term::Rect screen, std::size_t scroll, std::size_t count, std::uint16_t column,
                                  std::uint16_t row) {
  const auto panel = table_panel_layout(screen_layout(screen).lower);
  // The table's first line is its header.
  if (!panel || !panel->table.contains(column, row) || row == panel->table.y) return std::nullopt;
  const std::size_t at = window_start(scroll, count) + (row - panel->table.y - 1);
  if (at >= count) return std::nullopt;
  return at;
}

std::uint16_t table_page_size(term::Rect screen) {
  const auto panel = table_panel_layout(screen_layout(screen).lower);
  return panel ? panel->table.height : 0;
}

}  // namespace tickerloom::ui
