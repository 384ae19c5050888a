#pragma once
// The panes of the table panel: the layouts they share it in, splitting and joining them, and
// which of them the keys act on.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tickerloom {

struct App;

// How the table panel is shared among its panes.
enum class PaneLayout : std::uint8_t {
  One,              // one pane over the whole panel
  TwoSideBySide,    // two panes, left and right
  ThreeSideBySide,  // three panes, left to right
  TwoStacked,       // two panes, top and bottom
};

// The layouts in the order p steps through them.
inline constexpr std::array<PaneLayout, 4> kPaneLayouts{PaneLayout::One, PaneLayout::TwoSideBySide,
                                                        PaneLayout::ThreeSideBySide, PaneLayout::TwoStacked};

// The number of panes of layout.
std::size_t pane_count(PaneLayout layout);

// Shares the table panel as layout. The focused pane keeps its state and the focus. Each pane
// added starts on the view after the focused pane's in the order of the digit keys that no
// other pane shows, with nothing else of it (no search, scan, sort or freeze); panes taken
// away are the last ones other than the focused pane. The top rows of every pane start afresh.
void set_layout(App& app, PaneLayout layout);

// Moves the focus to pane (an index into app.panes); the pane left stops taking typed text,
// a search typed there staying in force as after Enter, a scan prompt closing as after Esc.
void focus_pane(App& app, std::size_t pane);

// Moves the focus to the next pane, after the last back to the first.
void focus_next_pane(App& app);

}  // namespace tickerloom
