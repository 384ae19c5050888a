#pragma once
// Styled text segments and single lines of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "term/buffer.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"

namespace term {

// Where a line sits in an area wider than itself.
enum class Alignment : std::uint8_t { Left, Right };

// A piece of text drawn in one style.
struct Span {
  std::string content;  // UTF-8; control characters are shown as U+FFFD
  Style style;          // patched over the line's style

  // An empty span.
  Span() = default;
  // text in style (or without one).
  Span(std::string text, Style span_style = Style()) : content(std::move(text)), style(span_style) {}
  // text without style; lets string literals stand for spans.
  Span(const char* text) : content(text) {}

  bool operator==(const Span&) const = default;
};

// A row of spans; never wraps.
struct Line {
  std::vector<Span> spans;
  Style style;                            // patched over every cell of the line's area
  Alignment alignment = Alignment::Left;  // placement within the area

  // An empty line.
  Line() = default;
  // The spans in order, with a line style and alignment.
  Line(std::vector<Span> line_spans, Style line_style = Style(), Alignment line_alignment = Alignment::Left)
      : spans(std::move(line_spans)), style(line_style), alignment(line_alignment) {}
  // A line of one span of text in span_style.
  static Line from(std::string text, Style span_style = Style()) {
    return Line({Span(std::move(text), span_style)});
  }
  // Cells the line takes when drawn without limit.
  std::size_t width() const;

  bool operator==(const Line&) const = default;
};

// Draws line on the first row of area: line.style over the whole row, then the spans
// one after another, cut at the right edge of area (a right-aligned line that does not
// fit starts at the left edge and is cut like a left-aligned one).
void render_line(const Line& line, Rect area, Buffer& buf);

}  // namespace term
