#pragma once
// The queries written once after entering the screen mode, before the first frame: what colour
// the terminal's background is, and how wide it draws a line character. Nothing waits for the
// answers; they come in the input as events whenever the terminal sends them, and a terminal
// that does not know a query ignores it. The first frame clears what the queries wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "term/event.hpp"
#include "term/terminal.hpp"

namespace term {

// The row (1-based) the line-width query writes on: its cursor report is then never read as F3
// with modifiers, which has the bytes of a report on row 1.
inline constexpr std::uint16_t kLineWidthRow = 2;
// The line character whose width is asked: the box-drawing line every border is made of.
inline constexpr std::string_view kLineWidthProbe = "─";

// What to write, and which queries that asks.
struct StartupQueries {
  std::string bytes;
  bool line_width = false;  // the line-width query is among them (it needs kLineWidthRow on screen)
};

// The queries for a screen of size: the background colour (OSC 11, ended by ST) and, on a
// screen of at least kLineWidthRow rows, the line width: the cursor to column 1 of that row,
// kLineWidthProbe, then a cursor position query.
StartupQueries startup_queries(Size size);

// The cells the terminal drew kLineWidthProbe in, from the answer to the line-width query; none
// for a report from another row, which answers something else.
std::optional<int> line_width_cells(const CursorPositionEvent& report);

}  // namespace term
