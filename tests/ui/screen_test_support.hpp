#pragma once
// Helpers for the screen's buffer tests: hand-built rows and styles placed by text.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/app.hpp"
#include "support/app_rows.hpp"
#include "term/buffer.hpp"
#include "term/style.hpp"
#include "term/text.hpp"

namespace tickerloom::ui::test {

// The SymbolRow fields the screen reads, each with a default, for designated initialisers.
struct RowFields {
  std::string sym;
  double last = 0.0;
  std::optional<double> chg = std::nullopt;
  std::int64_t vol = 0;
  std::optional<double> rvol = std::nullopt;
  std::optional<double> gap = std::nullopt;
  double hod = 0.0;
  std::uint32_t hodc = 0;
  double dvol = 0.0;
  std::optional<std::string> sector = std::nullopt;
  std::int64_t vpm = 0;
};

// Inserts the row described by fields into the symbol map under its sym.
inline void add(App& app, const RowFields& fields) {
  SymbolRow row;
  row.sym = fields.sym;
  row.last = fields.last;
  row.chg = fields.chg;
  row.vol = fields.vol;
  row.rvol = fields.rvol;
  row.gap = fields.gap;
  row.hod = fields.hod;
  row.hodc = fields.hodc;
  row.dvol = fields.dvol;
  row.sector = fields.sector;
  row.vpm = fields.vpm;
  ::tickerloom::test::add_row(app.symbols, row);
}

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
