#pragma once
// Splitting UTF-8 text into the pieces that fill terminal cells.
//
// Rules, applied to all text before it reaches a cell:
// - C0 controls (U+0000-U+001F), DEL (U+007F) and C1 controls (U+0080-U+009F) are
//   replaced by U+FFFD, one per character, so no control byte from data reaches the
//   terminal.
// - Invalid UTF-8 (stray continuation bytes, truncated or overlong sequences,
//   surrogates, values past U+10FFFF) is replaced by U+FFFD, one per maximal
//   invalid subpart.
// - Code points are grouped into grapheme clusters (utf8proc's rules). A cluster takes
//   the width of its first code point (utf8proc_charwidth: 1 or 2 cells); combining
//   marks and other zero-width code points ride along in the cluster's symbol.
// - A cluster that starts with a zero-width code point (an orphan combining mark, a
//   lone zero-width joiner) is dropped: there is nothing to attach it to.
// - A symbol keeps at most kMaxSymbolBytes bytes; further zero-width code points of
//   the same cluster are dropped.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace term {

// The visible stand-in for control characters and invalid UTF-8: U+FFFD.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Longest symbol kept in one cell, in bytes.
inline constexpr std::size_t kMaxSymbolBytes = 32;

// One cell-sized piece of text: a grapheme cluster and the cells it takes (1 or 2).
struct Grapheme {
  std::string_view symbol;  // valid UTF-8 without controls; points into the input or a constant
  std::uint8_t width = 1;
};

// Reads the graphemes of a text one by one; the text must outlive the reader.
class GraphemeReader {
 public:
  // Starts at the beginning of text.
  explicit GraphemeReader(std::string_view text) : text_(text) {}

  // Stores the next grapheme in out and returns true, or returns false at the end.
  bool next(Grapheme& out) {
    // The bulk of all text, plain ASCII, is read here without a call.
    if (!plain_at(pos_)) return next_cluster(out);
    out = Grapheme{text_.substr(pos_, 1), 1};
    ++pos_;
    return true;
  }

 private:
  // Whether the byte at pos is printable ASCII followed by ASCII (or the end): a cluster of
  // one cell on its own.
  bool plain_at(std::size_t pos) const {
    if (pos >= text_.size()) return false;
    const auto lead = static_cast<unsigned char>(text_[pos]);
    return lead >= 0x20 && lead < 0x7F && (pos + 1 == text_.size() || static_cast<unsigned char>(text_[pos + 1]) < 0x80);
  }
  // next for any other text.
  bool next_cluster(Grapheme& out);

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Number of cells text takes when drawn without limit.
std::size_t display_width(std::string_view text);

}  // namespace term
