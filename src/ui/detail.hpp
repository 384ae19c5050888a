#pragma once
// The detail overlay: one symbol over the focused pane, with everything the feed says about it,
// its place in each view, its price line and its last new highs.

#include <cstddef>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// Cells of text inside the detail box when the panel is wide enough; the price line takes all.
inline constexpr std::size_t kDetailText = 56;

// The lines inside the detail box of app.detail for a text width cells wide (none when it is
// closed); the first line and the price line take exactly width cells, the figures 52 however
// narrow: name, sector, a note when the symbol is not in the feed, the figures as the table's
// cells of their kind show them, the places in the eight views (under the focused pane's scan),
// the price line with its low, high and span, and the
// local times of the last new highs seen.
std::vector<term::Line> detail_lines(const App& app, std::size_t width);

// Draws the detail box of app.detail over panel (the focused pane's box), centred in it and
// cut to it: its area is blanked first. Nothing while the detail is closed.
void render_detail(const App& app, term::Rect panel, term::Buffer& buf);

}  // namespace tickerloom::ui
