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

// Everything a frame is drawn from but the feed's freshness titles: the view state whole, the
// rows by their version, the alert marks and the theme's note as they stand.
struct FrameInputs {
  term::Rect area;                 // the whole screen
  ViewState view;                  // what the user chose to see
  std::uint64_t rows_version = 0;  // SymbolMap::version() of the rows
  std::vector<AhRow> ah_rows;      // the after-hours list
  bool connected = false;          // whether the feed was connected
  AlertDisplay alerts;             // the alert marks as of the frame's time
  bool look_note = false;          // whether the theme's note shows at the frame's time

  bool operator==(const FrameInputs&) const = default;
};

// What the screen shows: the inputs and freshness titles of the last frame drawn, and the
// summary panel's lines for the rows they showed.
class FrameMemo {
 public:
  // What a frame of inputs with these freshness titles must redraw over the frame remembered.
  Redraw compare(const FrameInputs& inputs, const std::vector<term::Line>& freshness) const;
  // Remembers inputs and freshness as what the screen shows.
  void remember(FrameInputs inputs, std::vector<term::Line> freshness);
  // The summary panel's four lines for app, computed once for its rows and connection: an
  // idle screen whose feed age ticks ten times a second redraws the panel, not the summary.
  const std::vector<term::Line>& summary_lines(const App& app);

 private:
  // What the summary lines were computed from.
  struct SummaryInputs {
    std::uint64_t rows_version = 0;  // SymbolMap::version() of the rows
    bool connected = false;          // the status line shows the connection

    bool operator==(const SummaryInputs&) const = default;
  };

  std::optional<FrameInputs> drawn_;   // none before the first frame
  std::vector<term::Line> freshness_;  // the feed freshness titles as drawn
  std::vector<term::Line> summary_;    // summary_lines' last answer
  std::optional<SummaryInputs> summary_from_;  // what summary_ was computed from; none yet
};

// Draws the next frame of shared onto terminal: under the lock, compares the state with memo
// and draws what changed, then writes after releasing it. now dates the freshness texts and
// the alert marks; shown (when given) receives the top rows of each table view drawn afresh
// while alerts are on, one entry a pane, for the top-rows check.
Result<void> draw_frame(term::Terminal& terminal, Shared& shared, FrameMemo& memo, SteadyTime now,
                        std::vector<ShownTop>* shown = nullptr);

}  // namespace tickerloom::ui
