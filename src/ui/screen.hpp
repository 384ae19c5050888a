#pragma once
// The whole screen: the summary panel on top, the table panel of one or more panes below.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// Lines of the summary panel at the top of the screen.
inline constexpr std::uint16_t kSummaryHeight = 6;

// The two panels of a screen: the summary on top, the table panel below it.
struct ScreenLayout {
  term::Rect summary;  // the first kSummaryHeight lines (fewer on a tiny screen)
  term::Rect lower;    // the rest, possibly empty
};

// How a screen of the given area is divided.
ScreenLayout screen_layout(term::Rect area);

// Builds one frame from the shared state: takes the lock once for both panels and
// releases it before returning, so the terminal is written without it. now dates the
// feed's freshness texts. An open detail is drawn over the focused pane, the help or the alert
// log over both panels.
void render_screen(Shared& shared, term::Buffer& frame, SteadyTime now);

// The same for a caller that holds the lock already; shown (when given) receives the first
// rows of each table view drawn while alerts are on (render_table), one entry a pane. Both draw
// in app.look (apply_look).
void render_screen_locked(const App& app, term::Buffer& frame, SteadyTime now,
                          std::vector<ShownTop>* shown = nullptr);

// Draws the overlay that is open over the whole screen (the help, the alert log or the feed)
// over a screen of the given area; now dates the feed's figures.
void render_overlays(const App& app, term::Rect screen, term::Buffer& frame, SteadyTime now);

// Where one pane is drawn: its index in app.panes and its box.
struct PaneBox {
  std::size_t pane = 0;
  term::Rect area;

  bool operator==(const PaneBox&) const = default;
};

// The panes drawn on a screen of the given area, in order: the boxes of app's layout over the
// table panel, or the focused pane alone over all of it while the layout does not fit the screen.
std::vector<PaneBox> pane_boxes(const App& app, term::Rect screen);

// The pane drawn on cell (column, row) of a screen of the given area; none outside the panes.
std::optional<std::size_t> pane_at(const App& app, term::Rect screen, std::uint16_t column, std::uint16_t row);

// The view whose tab label is drawn on cell (column, row) of a screen of the given area, in the
// tab bar of whichever pane, laid out exactly as render_screen draws app; none for any other
// cell.
std::optional<std::size_t> tab_at(const App& app, term::Rect screen, std::uint16_t column, std::uint16_t row);

// The position in its view of the table row drawn on cell (column, row) of a screen of the given
// area, for the pane drawn there, whose view has count rows; none for the header and any other
// cell.
std::optional<std::size_t> row_at(const App& app, term::Rect screen, std::size_t count, std::uint16_t column,
                                  std::uint16_t row);

// Lines of the table of pane (an index into app.panes), its header included, on a screen of the
// given area laid out as render_screen draws it: how far Page Up and Page Down move in it. 0 when
// the pane is not drawn or no table fits in it.
std::uint16_t table_page_size(const App& app, term::Rect screen, std::size_t pane);

}  // namespace tickerloom::ui
