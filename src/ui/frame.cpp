#include "ui/frame.hpp"

#include <mutex>
#include <utility>

#include "state/app_alerts.hpp"
#include "ui/feed_status.hpp"
#include "ui/screen.hpp"
#include "ui/summary.hpp"
#include "ui/theme.hpp"

namespace tickerloom::ui {

namespace {

// The inputs of a frame of app on area, with the alert marks as of now.
FrameInputs frame_inputs(const App& app, term::Rect area, SteadyTime now) {
  return FrameInputs{area, app, app.symbols.version(), app.ah_rows, app.connected, alert_display(app, now),
                     look_note_shows(app.look, now)};
}

}  // namespace

Redraw FrameMemo::compare(const FrameInputs& inputs, const std::vector<term::Line>& freshness) const {
  // Under the feed overlay every frame is drawn: it follows the feed's figures live.
  if (!drawn_ || inputs != *drawn_ || inputs.view.feed_open) return Redraw::Everything;
  // The freshness texts tick with the clock; they sit on the summary panel's border.
  return freshness == freshness_ ? Redraw::Nothing : Redraw::Summary;
}

void FrameMemo::remember(FrameInputs inputs, std::vector<term::Line> freshness) {
  drawn_ = std::move(inputs);
  freshness_ = std::move(freshness);
}

const std::vector<term::Line>& FrameMemo::summary_lines(const App& app) {
  const SummaryInputs from{app.symbols.version(), app.connected};
  if (summary_from_ != from) {
    summary_ = ui::summary_lines(app, summarize(app.symbols));
    summary_from_ = from;
  }
  return summary_;
}

Result<void> draw_frame(term::Terminal& terminal, Shared& shared, FrameMemo& memo, SteadyTime now,
                        std::vector<ShownTop>* shown) {
  auto must_draw_all = terminal.start_frame();
  if (!must_draw_all) return tl::unexpected(must_draw_all.error());
  const term::Rect area = terminal.area();
  {
    std::lock_guard lock(shared.m);
    const App& app = shared.app;
    FrameInputs inputs = frame_inputs(app, area, now);
    std::vector<term::Line> freshness = feed_status_titles(app, now);
    const Redraw redraw = *must_draw_all ? Redraw::Everything : memo.compare(inputs, freshness);
    if (redraw == Redraw::Everything) {
      render_screen_locked(app, terminal.redraw_rows(area.top(), area.bottom()), now, shown);
    } else if (redraw == Redraw::Summary) {
      const term::Rect summary = screen_layout(area).summary;
      term::Buffer& frame = terminal.redraw_rows(summary.top(), summary.bottom());
      render_summary(app, summary, frame, now, memo.summary_lines(app));
      render_overlays(app, area, frame, now);  // an overlay may cover part of the panel
      apply_look(app.look, frame, summary.top(), summary.bottom());
    }
    if (redraw != Redraw::Nothing) memo.remember(std::move(inputs), std::move(freshness));
  }
  return terminal.finish_frame();
}

}  // namespace tickerloom::ui
