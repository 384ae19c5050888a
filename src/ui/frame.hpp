#pragma once
// One frame of the running program, redrawing only what changed since the frame before: an
// idle screen costs a comparison, a freshness text that ticks costs the summary panel.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/error.hpp"
#include "state/app.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"
#include "term/terminal.hpp"

namespace tickerloom::ui {

// How much of the screen the next frame must draw.
enum class Redraw { Nothing, Summary, Everything };

// Everything the last frame was drawn from: the view state whole, the rows by their version,
// the alert marks as they stood.
class FrameMemo {
 public:
  // What a frame of app on area, with these feed freshness titles and alert marks, must redraw
  // over the frame remembered; the caller holds the state's lock.
  Redraw compare(const App& app, term::Rect area, const std::vector<term::Line>& freshness,
                 const AlertDisplay& alerts) const;
  // Remembers app on area with these titles and marks as what the screen shows; the caller
  // holds the lock.
  void remember(const App& app, term::Rect area, std::vector<term::Line> freshness, const AlertDisplay& alerts);
  // The summary panel's four lines for app, computed once for its rows and connection: an
  // idle screen whose feed age ticks ten times a second redraws the panel, not the summary.
  const std::vector<term::Line>& summary_lines(const App& app);

 private:
  bool valid_ = false;
  term::Rect area_;
  ViewState view_;
  std::uint64_t rows_version_ = 0;
  std::vector<AhRow> ah_rows_;
  bool connected_ = false;
  std::vector<term::Line> freshness_;  // the feed freshness titles as drawn
  AlertDisplay alerts_;                // the alert marks as drawn
  // summary_lines' last answer and what it was computed from.
  std::vector<term::Line> summary_;
  std::optional<std::uint64_t> summary_version_;
  bool summary_connected_ = false;
};

// Draws the next frame of shared onto terminal: under the lock, compares the state with memo
// and draws what changed, then writes after releasing it. now dates the freshness texts and
// the alert marks; shown (when given) receives the top rows of a table view drawn afresh while
// alerts are on, for the top-rows check.
Result<void> draw_frame(term::Terminal& terminal, Shared& shared, FrameMemo& memo, SteadyTime now,
                        std::optional<ShownTop>* shown = nullptr);

}  // namespace tickerloom::ui
