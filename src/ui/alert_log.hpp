#pragma once
// The alert log overlay: a box in the middle of the screen listing the last alerts, newest
// first, with the time, symbol, event and the symbol's figures when it alerted.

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

// Draws the log box over whatever the screen holds: its area is blanked first. The lines that
// do not fit (the oldest) are left out.
void render_alert_log(const App& app, term::Rect screen, term::Buffer& buf);

}  // namespace tickerloom::ui
