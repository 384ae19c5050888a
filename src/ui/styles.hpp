#pragma once
// The named styles of the screen. A part a style does not name leaves the cell as it is.

#include "term/style.hpp"

namespace tickerloom::ui::styles {

using term::Color;
using term::Style;
namespace colors = term::colors;

// Dark gray text: summary labels, the version title, absent values, unselected tabs.
inline constexpr Style kMuted = Style().fg(colors::dark_gray);
// Green text: the connected dot, the up count, a rise.
inline constexpr Style kGreen = Style().fg(colors::green);
// Red text: the disconnected dot, the down count, a fall.
inline constexpr Style kRed = Style().fg(colors::red);
// White text: a change of exactly zero, a relative volume below the threshold.
inline constexpr Style kWhite = Style().fg(colors::white);
// Yellow text: high-of-day counts, the search prompt, the legend's key names.
inline constexpr Style kYellow = Style().fg(colors::yellow);
// Cyan text: the filter note, a relative volume at or above the threshold.
inline constexpr Style kCyan = Style().fg(colors::cyan);

// A dollar-volume leader's symbol.
inline constexpr Style kLeaderSymbol = Style().fg(colors::white).bold();
// A high-of-day breaker's symbol.
inline constexpr Style kHodSymbol = Style().fg(colors::yellow).bold();

// The tab of the selected table view.
inline constexpr Style kSelectedTab = Style().fg(colors::black).bg(colors::white).bold();
// The after-hours tab while it is selected.
inline constexpr Style kSelectedAhTab = Style().fg(colors::black).bg(colors::cyan).bold();

// The header line of the table views.
inline constexpr Style kHeader = Style().fg(colors::white).bold().underlined();
// The header line of the after-hours view.
inline constexpr Style kAhHeader = Style().fg(colors::cyan).bold().underlined();
// The symbol cell of a table row.
inline constexpr Style kSymbolCell = Style().fg(colors::white).bold();

// The border of the focused pane while the table panel has several.
inline constexpr Style kFocusedPane = Style().fg(colors::white);
// The border of the other panes.
inline constexpr Style kOtherPane = Style().fg(colors::dark_gray);

// The note "Frozen" on the tab bar.
inline constexpr Style kFrozenNote = Style().fg(colors::black).bg(colors::yellow).bold();

// The background of odd rows of the table window.
inline constexpr Color kStripeColor = Color::rgb(20, 20, 28);
// Rows at even positions of the window: the terminal's default background.
inline constexpr Style kEvenRow = Style().bg(Color::reset());
// Rows at odd positions of the window.
inline constexpr Style kOddRow = Style().bg(kStripeColor);

// Green above 0, red below 0, white otherwise (zero, negative zero, not a number).
constexpr Style change_style(double value) { return value > 0.0 ? kGreen : value < 0.0 ? kRed : kWhite; }

}  // namespace tickerloom::ui::styles
