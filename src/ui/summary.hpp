#pragma once
// The summary panel at the top of the screen: title, version, connection status and the
// market summary of every row (state/summary.hpp) in four lines.

#include <cstddef>
#include <vector>

#include "state/app.hpp"
#include "state/summary.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// Longest sector text shown, in bytes.
inline constexpr std::size_t kSectorBytes = 12;

// The four summary lines: status and breadth, sectors, dollar-volume leaders, high-of-day breaks.
std::vector<term::Line> summary_lines(const App& app, const Summary& summary);

// Draws the summary panel into area: the titled box and the four lines inside it, with the
// feed's freshness as of now right-aligned on the top border and, while alerts are on, the
// newest recent alert (or "alerts on") left on the bottom border.
void render_summary(const App& app, term::Rect area, term::Buffer& buf, SteadyTime now);
// The same with the four lines given, as summary_lines gave them for the same rows.
void render_summary(const App& app, term::Rect area, term::Buffer& buf, SteadyTime now,
                    const std::vector<term::Line>& lines);

}  // namespace tickerloom::ui
