#pragma once
// One terminal cell as it will be shown: its text and its resolved style.

#include <cstdint>
#include <string>

#include "term/style.hpp"

namespace term {

// A resolved cell. A wide character lives in two cells: the first holds the symbol
// with width 2, the one behind it is a continuation (empty symbol, width 0) that
// carries the same colours and is never written on its own.
struct Cell {
  std::string symbol = " ";  // one grapheme as UTF-8, free of control characters
  Color fg;                  // foreground
  Color bg;                  // background
  Attr attrs = Attr::None;   // text attributes
  std::uint8_t width = 1;    // 1 normal, 2 first half of a wide character, 0 continuation

  // True for the cell behind a wide character.
  bool is_continuation() const { return width == 0; }

  // Applies the parts of style that are set; the symbol is left alone.
  void apply(const Style& style) {
    if (style.foreground) fg = *style.foreground;
    if (style.background) bg = *style.background;
    attrs = (attrs | style.add_attrs) & ~style.sub_attrs;
  }

  // True when both cells show the same colours and attributes.
  bool same_style(const Cell& other) const { return fg == other.fg && bg == other.bg && attrs == other.attrs; }

  // Style and width first, then the text, one-byte texts without a call to memcmp: the diff
  // compares every cell of every frame (a tenth of a frame at the market open).
  bool operator==(const Cell& other) const {
    if (width != other.width || !same_style(other) || symbol.size() != other.symbol.size()) return false;
    return symbol.size() == 1 ? symbol[0] == other.symbol[0] : symbol == other.symbol;
  }
};

}  // namespace term
