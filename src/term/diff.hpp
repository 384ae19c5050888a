#pragma once
// Turning two frames into the bytes that change the screen from one to the other.
//
// Output format (deterministic): cells are visited row by row, left to right. Before a
// written cell the cursor is moved with CUP (ESC [ row ; col H, 1-based) unless it
// already stands there after the previous written cell (a wide character advances it
// by two). When a cell's colours or attributes differ from the current ones, one SGR
// sequence is sent: ESC [ 0, then ;1 bold, ;4 underline, ;7 reversed, then the
// foreground (;38;5;n or ;38;2;r;g;b) and background (;48;5;n or ;48;2;r;g;b) unless
// they are the default, then m. The bytes assume the default style at the start and
// end with ESC [ 0 m when the style is not the default at the end.

#include <string>

#include "term/buffer.hpp"

namespace term {

// Appends to out the bytes that turn a screen showing prev into next: only the cells
// that differ are written. Both buffers must cover the same area.
void append_diff(const Buffer& prev, const Buffer& next, std::string& out);

// The same for rows [top, bottom) of the area only (absolute rows; cut to the area).
void append_diff_rows(const Buffer& prev, const Buffer& next, int top, int bottom, std::string& out);

// Appends to out the bytes that write every cell of next (after the screen was cleared).
void append_full(const Buffer& next, std::string& out);

// The bytes of append_diff as a new string.
std::string diff(const Buffer& prev, const Buffer& next);

}  // namespace term
