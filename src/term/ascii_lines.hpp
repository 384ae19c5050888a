#pragma once
// ASCII stand-ins for the line characters, dots, arrows and blocks the screen draws, for
// terminals that draw East Asian ambiguous characters two cells wide (xterm -cjk_width):
// there every one of them would push the rest of its line a cell to the right.

#include <string_view>

#include "term/buffer.hpp"

namespace term {

// The ASCII character drawn in place of symbol (one grapheme): "+" for a box corner, "-" and
// "|" for its lines, "*" for a dot, "^" and "v" for arrows up and down, the sparkline's eight
// blocks as "_.-=^" from lowest to highest; '\0' for a symbol that keeps its form.
char ascii_form(std::string_view symbol);

// Replaces, on rows [top, bottom) of buf (cut to its area), every symbol that has an ASCII
// form by it; the styles stay.
void use_ascii_lines(Buffer& buf, int top, int bottom);

}  // namespace term
