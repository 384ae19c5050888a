#pragma once
// The whole screen: the summary panel on top, the scanner panel below.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// Lines of the summary panel at the top of the screen.
inline constexpr std::uint16_t kSummaryHeight = 6;

// The two panels of a screen: the summary on top, the scanner panel below it.
struct ScreenLayout {
  term::Rect summary;  // the first kSummaryHeight lines (fewer on a tiny screen)
  term::Rect lower;    // the rest, possibly empty
};

// How a screen of the given area is divided.
ScreenLayout screen_layout(term::Rect area);

// Builds one frame from the shared state: takes the lock once for both panels and
// releases it before returning, so the terminal is written without it. now dates the
// feed's freshness texts. An open detail is drawn over the table panel, the help or the alert
// log over both panels.
void render_screen(Shared& shared, term::Buffer& frame, SteadyTime now);

// The same for a caller that holds the lock already; shown (when given) receives the first
// rows of a table view drawn while alerts are on (render_table). Both draw in app.look
// (apply_look).
void render_screen_locked(const App& app, term::Buffer& frame, SteadyTime now,
                          std::optional<ShownTop>* shown = nullptr);

// Draws the overlay that is open over the whole screen (the help, the alert log or the feed)
// over a screen of the given area; now dates the feed's figures.
void render_overlays(const App& app, term::Rect screen, term::Buffer& frame, SteadyTime now);

// The view whose tab label is drawn on cell (column, row) of a screen of the given area,
// laid out exactly as render_screen draws app; none for any other cell.
std::optional<std::size_t> tab_at(const App& app, term::Rect screen, std::uint16_t column, std::uint16_t row);

// The position in the current view of the table row drawn on cell (column, row) of a screen of
// the given area, for a view of count rows scrolled to scroll; none for the header and any
// other cell.
std::optional<std::size_t> row_at(term::Rect screen, std::size_t scroll, std::size_t count, std::uint16_t column,
                                  std::uint16_t row);

// Lines of the table, its header included, on a screen of the given area laid out as
// render_screen draws it: how far Page Up and Page Down move. 0 when no table fits.
std::uint16_t table_page_size(term::Rect screen);

}  // namespace tickerloom::ui
