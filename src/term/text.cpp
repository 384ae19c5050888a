#include "term/text.hpp"

#include <utf8proc.h>

namespace term {
namespace {

// One decoded code point; replaced marks a control character or invalid bytes.
struct Decoded {
  char32_t cp = 0;
  std::size_t len = 1;
  bool replaced = false;
};

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Decodes the code point at pos. Invalid input yields a replacement that consumes the
// maximal subpart of an ill-formed sequence (the lead byte and the continuation bytes
// that were still acceptable), as Unicode recommends.
Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    return Decoded{lead, 1, is_control(lead)};
  }
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // no overlong forms
    if (lead == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return Decoded{0xFFFD, 1, true};
  }
  std::size_t len = 1;
  for (std::size_t i = 0; i < need; ++i) {
    if (pos + len >= text.size()) return Decoded{0xFFFD, len, true};
    const unsigned char c = byte(pos + len);
    if (c < lo || c > hi) return Decoded{0xFFFD, len, true};
    cp = (cp << 6) | (c & 0x3F);
    ++len;
    lo = 0x80;
    hi = 0xBF;
  }
  return Decoded{cp, len, is_control(cp)};
}

}  // namespace

bool GraphemeReader::next(Grapheme& out) {
  while (pos_ < text_.size()) {
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    // Printable ASCII followed by ASCII (or the end) is a cluster on its own.
    if (lead >= 0x20 && lead < 0x7F &&
        (pos_ + 1 == text_.size() || static_cast<unsigned char>(text_[pos_ + 1]) < 0x80)) {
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
