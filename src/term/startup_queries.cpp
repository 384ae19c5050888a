/*
 * Builds the bytes that query the terminal and turns a cursor report into the probe's drawn width.
 */
#include "term/startup_queries.hpp"

namespace term {

namespace {

constexpr std::string_view kBackgroundQuery = "\x1b]11;?\x1b\\";
constexpr std::string_view kCursorPositionQuery = "\x1b[6n";

}  // namespace

StartupQueries startup_queries(Size size) {
  StartupQueries out{std::string(kBackgroundQuery)};
  if (size.rows >= kLineWidthRow) {
    out.bytes += "\x1b[" + std::to_string(kLineWidthRow) + ";1H";
    out.bytes += kLineWidthProbe;
    out.bytes += kCursorPositionQuery;
    out.line_width = true;
  }
  return out;
}

std::optional<int> line_width_cells(const CursorPositionEvent& report) {
  if (report.row != kLineWidthRow) return std::nullopt;
  // The cursor stops just after the probe, so a report of column 3 means 2 cells.
  return report.column - 1;  // written from column 1
}

}  // namespace term
