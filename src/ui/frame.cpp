#include "ui/frame.hpp"

#include <mutex>
#include <utility>

#include "state/app_alerts.hpp"
#include "ui/feed_status.hpp"
#include "ui/screen.hpp"
#include "ui/summary.hpp"

namespace tickerloom::ui {

Redraw FrameMemo::compare(const App& app, term::Rect area, const std::vector<term::Line>& freshness,
                          const AlertDisplay& alerts) const {
  if (!valid_ || area != area_ || static_cast<const ViewState&>(app) != view_ ||
      app.symbols.version() != rows_version_ || app.connected != connected_ || app.ah_rows != ah_rows_ ||
      alerts != alerts_ || app.feed_open) {
    return Redraw::Everything;  // the feed overlay follows the feed's figures live
  }
  // The freshness texts tick with the clock; they sit on the summary panel's border.
  return freshness == freshness_ ? Redraw::Nothing : Redraw::Summary;
}

void FrameMemo::remember(const App& app, term::Rect area, std::vector<term::Line> freshness,
                         const AlertDisplay& alerts) {
  valid_ = true;
  area_ = area;
  view_ = app;
  rows_version_ = app.symbols.version();
  if (ah_rows_ != app.ah_rows) ah_rows_ = app.ah_rows;
  connected_ = app.connected;
  freshness_ = std::move(freshness);
  alerts_ = alerts;
}

const std::vector<term::Line>& FrameMemo::summary_lines(const App& app) {
  if (summary_version_ != app.symbols.version() || summary_connected_ != app.connected) {
    summary_ = ui::summary_lines(app, summarize(app));
    summary_version_ = app.symbols.version();
    summary_connected_ = app.connected;
  }
  return summary_;
}

Result<void> draw_frame(term::Terminal& terminal, Shared& shared, FrameMemo& memo, SteadyTime now,
                        std::optional<ShownTop>* shown) {
  auto must_draw_all = terminal.start_frame();
  if (!must_draw_all) return tl::unexpected(must_draw_all.error());
  const term::Rect area = terminal.area();
  {
    std::lock_guard lock(shared.m);
    const App& app = shared.app;
    std::vector<term::Line> freshness = feed_status_titles(app, now);
    const AlertDisplay alerts = alert_display(app, now);
    const Redraw redraw = *must_draw_all ? Redraw::Everything : memo.compare(app, area, freshness, alerts);
    if (redraw == Redraw::Everything) {
      render_screen_locked(app, terminal.redraw_rows(area.top(), area.bottom()), now, shown);
    } else if (redraw == Redraw::Summary) {
      const term::Rect summary = screen_layout(area).summary;
      term::Buffer& frame = terminal.redraw_rows(summary.top(), summary.bottom());
      render_summary(app, summary, frame, now, memo.summary_lines(app));
      render_overlays(app, area, frame, now);  // an overlay may cover part of the panel
    }
    if (redraw != Redraw::Nothing) memo.remember(app, area, std::move(freshness), alerts);
  }
  return terminal.finish_frame();
}

}  // namespace tickerloom::ui
