#pragma once
// The alert log overlay: a box in the middle of the screen listing the last alerts, newest
// first, with the time, symbol, event and the symbol's figures when it alerted.

#include <cstddef>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// The lines inside the log box, top to bottom: a header line, then one line per alert of
// app's log, newest first (or a line saying there are none yet).
std::vector<term::Line> alert_log_lines(const App& app);

// The log box's place on a screen of the given area for these lines: centred, cut to the
// screen when the screen is smaller.
term::Rect alert_log_area(term::Rect screen, const std::vector<term::Line>& lines);

// Which alerts of the log the box can show on a screen of a given height.
struct AlertLogWindow {
  std::size_t page = 0;   // alerts inside the box at once, below its header line
  std::size_t limit = 0;  // the largest first alert: the oldest then sits at the box's bottom (0: all fit)
};

// The log box's window over app's alerts on a screen of screen_rows lines.
AlertLogWindow alert_log_window(const App& app, std::size_t screen_rows);

// Draws the log box over whatever the screen holds (its area blanked first): the header line,
// then the alerts from app.alert_log_scroll on (a scroll past alert_log_window's limit counting
// as the limit). While not all alerts fit, the bottom border says which are shown:
// " 12–31 of 100 ", first and last counted from the newest.
void render_alert_log(const App& app, term::Rect screen, term::Buffer& buf);

}  // namespace tickerloom::ui
