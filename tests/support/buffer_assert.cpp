/*
 * Compares two terminal buffers and turns a mismatch into a readable test failure. BuffersEqual
 * settles the equal case with one comparison and builds text only when that fails. A differing
 * area is reported on its own; with equal areas, each differing cell goes through the describe
 * overloads, from cell to colours and attributes. Both buffers are then printed whole by
 * describe_lines.
 */
#include "support/buffer_assert.hpp"

#include <sstream>

namespace tickerloom::test {
namespace {

std::string describe(const term::Rect& r) {
  std::ostringstream out;
  out << "Rect{x=" << r.x << ", y=" << r.y << ", width=" << r.width << ", height=" << r.height << "}";
  return out.str();
}

std::string describe(term::Attr attrs) {
  std::string out;
  // Names are joined in the order of the calls below, so bold and reversed together give
  // "bold|reversed".
  const auto add = [&](term::Attr a, const char* name) {
    if (!term::has(attrs, a)) return;
    if (!out.empty()) out += '|';
    out += name;
  };
  add(term::Attr::Bold, "bold");
  add(term::Attr::Underline, "underline");
  add(term::Attr::Reversed, "reversed");
  return out.empty() ? "none" : out;
}

}  // namespace

std::string describe(const term::Color& color) {
  std::ostringstream out;
  switch (color.kind) {
    case term::Color::Kind::Reset:
      out << "reset";
      break;
    case term::Color::Kind::Indexed:
      // The int conversion makes the stream print a number; a byte-sized field would otherwise
      // come out as a character.
      out << "idx(" << int{color.index} << ")";
      break;
    case term::Color::Kind::Rgb:
      out << "rgb(" << int{color.r} << "," << int{color.g} << "," << int{color.b} << ")";
      break;
  }
  return out.str();
}

std::string describe(const term::Cell& cell) {
  std::ostringstream out;
  out << '"' << cell.symbol << "\" fg=" << describe(cell.fg) << " bg=" << describe(cell.bg)
      << " attrs=" << describe(cell.attrs);
  if (cell.width != 1) out << " width=" << int{cell.width};
  return out.str();
}

std::string describe_lines(const term::Buffer& buffer) {
  const term::Rect area = buffer.area();
  std::string out;
  // The area need not start at 0, so the loops run over its own half-open bounds.
  for (int y = area.top(); y < area.bottom(); ++y) {
    out += "  \"";
    for (int x = area.left(); x < area.right(); ++x) {
      out += buffer.cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)).symbol;
    }
    out += "\"\n";
  }
  return out;
}

::testing::AssertionResult BuffersEqual(const char* expected_expr, const char* actual_expr,
                                        const term::Buffer& expected, const term::Buffer& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();

  auto failure = ::testing::AssertionFailure();
  failure << "Buffers differ: " << expected_expr << " (expected) vs " << actual_expr << " (actual)\n";
  // Cells are compared only when the areas match, because one pair of coordinates indexes both
  // buffers.
  if (expected.area() != actual.area()) {
    failure << "  area: expected " << describe(expected.area()) << ", actual " << describe(actual.area()) << "\n";
  } else {
    const term::Rect area = expected.area();
    for (int y = area.top(); y < area.bottom(); ++y) {
      for (int x = area.left(); x < area.right(); ++x) {
        const auto cx = static_cast<std::uint16_t>(x);
        const auto cy = static_cast<std::uint16_t>(y);
        const term::Cell& e = expected.cell(cx, cy);
        const term::Cell& a = actual.cell(cx, cy);
        if (e == a) continue;
        failure << "  (" << x << ", " << y << "): expected " << describe(e) << "\n"
                << "  " << std::string(std::to_string(x).size() + std::to_string(y).size() + 4, ' ')
                << "actual   " << describe(a) << "\n";
      }
    }
  }
  // When only colours or attributes differ, these two texts look the same and the cell list above
  // tells them apart.
  failure << "Expected lines:\n" << describe_lines(expected) << "Actual lines:\n" << describe_lines(actual);
  return failure;
}

}  // namespace tickerloom::test
