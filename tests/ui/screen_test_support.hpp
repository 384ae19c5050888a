#pragma once
// Helpers for the screen's buffer tests: hand-built rows and styles placed by text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "state/app.hpp"
#include "support/app_rows.hpp"
#include "term/buffer.hpp"
#include "term/style.hpp"
#include "term/text.hpp"

namespace tickerloom::ui::test {

// The hand-built rows' fields, named test::RowFields where the screen tests meet them.
using ::tickerloom::test::RowFields;

// Inserts the row described by fields into the symbol map under its sym.
inline void add(App& app, const RowFields& fields) { ::tickerloom::test::add_row(app.symbols, fields); }

// The symbols of line y of buf, concatenated.
inline std::string row_text(const term::Buffer& buf, std::uint16_t y) {
  std::string out;
  for (int x = buf.area().left(); x < buf.area().right(); ++x) out += buf.cell(static_cast<std::uint16_t>(x), y).symbol;
  return out;
}

// "│" + text padded with blanks to width cells + "│": one line inside a box.
inline std::string boxed(std::string_view text, std::size_t width) {
  std::string out = "│";
  out += text;
  const std::size_t w = term::display_width(text);
  if (w < width) out.append(width - w, ' ');
  return out + "│";
}

// left + width horizontal border cells + right: the top or bottom line of a box.
inline std::string border(std::string_view left, std::string_view right, std::size_t width) {
  std::string out(left);
  for (std::size_t i = 0; i < width; ++i) out += "─";
  return out.append(right);
}

// Patches the cells showing the first occurrence of piece on line y, at or after column
// from, with style. Fails the test when the piece is not there.
inline void style_piece(term::Buffer& buf, std::uint16_t y, std::string_view piece, const term::Style& style,
                        std::uint16_t from = 0) {
  std::string text;
  std::string prefix_at_from;
  for (int x = buf.area().left(); x < buf.area().right(); ++x) {
    if (x == from) prefix_at_from = text;
    text += buf.cell(static_cast<std::uint16_t>(x), y).symbol;
  }
  const std::size_t pos = text.find(piece, prefix_at_from.size());
  ASSERT_NE(pos, std::string::npos) << "\"" << piece << "\" not on line " << y << ": \"" << text << "\"";
  const auto x = static_cast<std::uint16_t>(buf.area().left() + term::display_width(text.substr(0, pos)));
  buf.set_style(term::Rect{x, y, static_cast<std::uint16_t>(term::display_width(piece)), 1}, style);
}

}  // namespace tickerloom::ui::test
