#include "term/text.hpp"

#include <utf8proc.h>

#include "common/utf8.hpp"

namespace term {
namespace {

// One decoded code point; replaced marks a control character or invalid bytes.
struct Decoded {
  char32_t cp = 0;
  std::size_t len = 1;
  bool replaced = false;
};

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Decodes the code point at pos; a broken sequence is replaced whole (its maximal subpart,
// as Unicode recommends).
Decoded decode(std::string_view text, std::size_t pos) {
  const utf8::Char c = utf8::decode(text.substr(pos));
  if (!c.valid) return Decoded{0xFFFD, c.length, true};
  return Decoded{c.value, c.length, is_control(c.value)};
}

}  // namespace

bool GraphemeReader::next_cluster(Grapheme& out) {
  while (pos_ < text_.size()) {
    if (plain_at(pos_)) {
      out = Grapheme{text_.substr(pos_, 1), 1};
      ++pos_;
      return true;
    }

    const std::size_t start = pos_;
    const Decoded first = decode(text_, pos_);
    pos_ += first.len;
    if (first.replaced) {
      // A stand-in never takes marks: whatever follows starts a cluster of its own.
      out = Grapheme{kReplacement, 1};
      return true;
    }

    std::size_t end = pos_;
    bool full = false;
    utf8proc_int32_t state = 0;
    auto prev = static_cast<utf8proc_int32_t>(first.cp);
    while (pos_ < text_.size()) {
      const Decoded d = decode(text_, pos_);
      if (d.replaced) break;
      const auto cp = static_cast<utf8proc_int32_t>(d.cp);
      if (utf8proc_grapheme_break_stateful(prev, cp, &state)) break;
      prev = cp;
      pos_ += d.len;
      if (!full && pos_ - start <= kMaxSymbolBytes) {
        end = pos_;
      } else {
        full = true;
      }
    }

    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(first.cp));
    if (width <= 0) continue;  // orphan zero-width cluster
    out = Grapheme{text_.substr(start, end - start), static_cast<std::uint8_t>(width >= 2 ? 2 : 1)};
    return true;
  }
  return false;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  GraphemeReader reader(text);
  Grapheme g;
  while (reader.next(g)) width += g.width;
  return width;
}

}  // namespace term
