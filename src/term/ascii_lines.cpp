#include "term/ascii_lines.hpp"

#include "common/utf8.hpp"

namespace term {

char ascii_form(std::string_view symbol) {
  // Every stand-in is for one code point of two or three bytes.
  if (symbol.size() < 2 || symbol.size() > 3) return '\0';
  const utf8::Char c = utf8::decode(symbol);
  if (!c.valid || c.length != symbol.size()) return '\0';
  switch (c.value) {
    case U'┌': case U'┐': case U'└': case U'┘': case U'├': case U'┤': case U'┬': case U'┴': case U'┼':
      return '+';
    case U'─': case U'–': case U'—':
      return '-';
    case U'│':
      return '|';
    case U'●': case U'•': case U'·':
      return '*';
    case U'▲': case U'↑':
      return '^';
    case U'▼': case U'↓':
      return 'v';
    case U'…':
      return '.';
    // The sparkline's eight levels onto five, the middle one (a flat line) onto "-".
    case U'▁':
      return '_';
    case U'▂': case U'▃':
      return '.';
    case U'▄': case U'▅':
      return '-';
    case U'▆': case U'▇':
      return '=';
    case U'█':
      return '^';
    default:
      return '\0';
  }
}

void use_ascii_lines(Buffer& buf, int top, int bottom) {
  for (Cell& cell : buf.row_cells(top, bottom)) use_ascii_form(cell);
}

}  // namespace term
