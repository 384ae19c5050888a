/*
 * Streams a cell's text without the zero padding behind it.
 */
#include "term/cell.hpp"

#include <ostream>

namespace term {

std::ostream& operator<<(std::ostream& out, const CellText& text) { return out << text.view(); }

}  // namespace term
