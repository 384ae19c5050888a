#include "term/cell.hpp"

#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <unordered_map>

namespace term {
namespace {

// The long cell texts met so far, each once, numbered in order. Texts come from the feed,
// so the table is bounded: past kMaxLongTexts a new long text is cut to what a cell holds in
// place (whole code points).
constexpr std::size_t kMaxLongTexts = 1 << 16;

struct LongTexts {
  std::mutex m;
  std::deque<std::string> texts;  // by number; a deque keeps the texts in place as it grows
  std::unordered_map<std::string_view, std::uint32_t> numbers;  // views of texts
};

LongTexts& long_texts() {
  static LongTexts table;
  return table;
}

}  // namespace

void CellText::assign_long(std::string_view text) {
  LongTexts& table = long_texts();
  std::uint32_t number = 0;
  {
    const std::lock_guard lock(table.m);
    if (const auto it = table.numbers.find(text); it != table.numbers.end()) {
      number = it->second;
    } else if (table.texts.size() < kMaxLongTexts) {
      number = static_cast<std::uint32_t>(table.texts.size());
      table.numbers.emplace(table.texts.emplace_back(text), number);
    } else {
      std::size_t cut = kInlineBytes;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a code point
      assign(text.substr(0, cut));
      return;
    }
  }
  std::memset(bytes_, 0, sizeof bytes_);
  std::memcpy(bytes_, &number, sizeof number);
  size_ = kLong;
}

std::string_view CellText::long_text() const {
  std::uint32_t number = 0;
  std::memcpy(&number, bytes_, sizeof number);
  LongTexts& table = long_texts();
  const std::lock_guard lock(table.m);
  return table.texts[number];
}

std::ostream& operator<<(std::ostream& out, const CellText& text) { return out << text.view(); }

}  // namespace term
