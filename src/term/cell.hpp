#pragma once
// One terminal cell as it will be shown: its text and its resolved style.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string_view>
#include <type_traits>

#include "term/style.hpp"
#include "term/text.hpp"

namespace term {

// The text of one cell: a grapheme cluster, or nothing behind a wide character, held in
// place and zero-padded, so equal texts have equal bytes and cells compare as plain memory.
// A cluster longer than kMaxSymbolBytes (long emoji sequences, stacks of combining marks)
// keeps its longest prefix of whole code points, and its cell keeps the cluster's width:
// GraphemeReader cuts it so, and assign cuts any other text the same way.
class CellText {
 public:
  constexpr CellText() = default;
  // text is one cluster as GraphemeReader gives them.
  constexpr CellText(std::string_view text) { assign(text); }  // NOLINT(google-explicit-constructor)

  constexpr void assign(std::string_view text) {
    if (text.size() > kMaxSymbolBytes) text = whole_code_points(text);
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < kMaxSymbolBytes; ++i) bytes_[i] = i < text.size() ? text[i] : '\0';
    } else {
      std::memset(bytes_, 0, sizeof bytes_);
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());  // an empty view may hold no pointer
    }
    size_ = static_cast<std::uint8_t>(text.size());
  }
  // Makes the text the one byte c.
  void assign(char c) {
    std::memset(bytes_, 0, sizeof bytes_);
    bytes_[0] = c;
    size_ = 1;
  }
  void clear() { assign(std::string_view()); }

  std::string_view view() const { return std::string_view(bytes_, size_); }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  bool operator==(const CellText& other) const { return std::memcmp(this, &other, sizeof(CellText)) == 0; }
  friend bool operator==(const CellText& text, std::string_view other) { return text.view() == other; }

 private:
  // The first kMaxSymbolBytes bytes of text or fewer, ending before a code point that would
  // not fit whole.
  static constexpr std::string_view whole_code_points(std::string_view text) {
    std::size_t cut = kMaxSymbolBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
  }

  char bytes_[kMaxSymbolBytes] = {};  // the text, zero-padded
  std::uint8_t size_ = 0;             // bytes of text
};

std::ostream& operator<<(std::ostream& out, const CellText& text);

// A resolved cell. A wide character lives in two cells: the first holds the symbol
// with width 2, the one behind it is a continuation (empty symbol, width 0) that
// carries the same colours and is never written on its own.
struct Cell {
  CellText symbol = CellText(" ");  // one grapheme as UTF-8, free of control characters
  Color fg;                         // foreground
  Color bg;                         // background
  Attr attrs = Attr::None;          // text attributes
  std::uint8_t width = 1;           // 1 normal, 2 first half of a wide character, 0 continuation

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

  // The diff compares every cell of every frame: one compare of plain memory.
  bool operator==(const Cell& other) const { return std::memcmp(this, &other, sizeof(Cell)) == 0; }
};

// Without padding (every member is bytes), so that a frame's cells fill and compare as plain
// memory: the diff passes an unchanged row with one compare.
static_assert(sizeof(Cell) == kMaxSymbolBytes + 13 && std::has_unique_object_representations_v<Cell>);
static_assert(std::is_trivially_copyable_v<Cell>);

}  // namespace term
