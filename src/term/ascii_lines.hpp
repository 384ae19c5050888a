#pragma once
// ASCII stand-ins for the line characters, dots, arrows and blocks the screen draws, for
// terminals that draw East Asian ambiguous characters two cells wide (xterm -cjk_width):
// there every one of them would push the rest of its line a cell to the right.

#include <string_view>

#include "term/buffer.hpp"
#include "term/cell.hpp"

namespace term {

// The ASCII character drawn in place of symbol (one grapheme): "+" for a box corner, "-" and
// "|" for its lines, "*" for a dot, "^" and "v" for arrows up and down, the sparkline's eight
// blocks as "_.-=^" from lowest to highest; '\0' for a symbol that keeps its form.
char ascii_form(std::string_view symbol);

// Replaces the symbol of cell, when it has an ASCII form, by it; the style stays.
inline void use_ascii_form(Cell& cell) {
  // Every stand-in replaces a character of one cell; ASCII needs no look-up.
  if (cell.width != 1 || cell.symbol.size() < 2) return;
  if (const char ascii = ascii_form(cell.symbol)) cell.symbol.assign(ascii);
}

// use_ascii_form on every cell of rows [top, bottom) of buf (cut to its area).
void use_ascii_lines(Buffer& buf, int top, int bottom);

}  // namespace term
