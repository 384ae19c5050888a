#pragma once
// UTF-8 decoding, checking, encoding, counting and cutting, under the strict rules every
// caller shares: no overlong forms, no surrogates, nothing above U+10FFFF.
//
// Decoding is written here, not taken from utf8proc_iterate: that function applies the
// same rules (a test compares the two over every lead and second byte) but reports only
// "invalid", while callers need how many bytes of a broken sequence still fitted (one
// U+FFFD per maximal subpart, the QUIC error texts) and whether the text merely ended
// too soon (the input decoder waits for more). Inline, so that checking a whole message
// stays a tight loop.

#include <utf8proc.h>

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Bytes of the sequence that lead starts, or 0 when lead starts none.
constexpr std::size_t sequence_length(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character at the start of a text, or how far a broken sequence got.
struct Char {
  char32_t value = 0;       // the code point; 0 when invalid
  std::size_t length = 0;   // bytes of the character; when invalid, the bytes that still fitted (at least 1)
  bool valid = false;       // whether the bytes form a whole character
  bool cut_short = false;   // invalid only because the text ends inside the sequence
};

// Decodes the character at the start of s, which must not be empty.
constexpr Char decode(std::string_view s) noexcept {
  assert(!s.empty());
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t need = sequence_length(lead);
  if (need == 1) return Char{lead, 1, true, false};
  if (need == 0) return Char{0, 1, false, false};
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead == 0xE0) lo = 0xA0;         // overlong
  if (lead == 0xED) hi = 0x9F;         // surrogates
  if (lead == 0xF0) lo = 0x90;         // overlong
  if (lead == 0xF4) hi = 0x8F;         // above U+10FFFF
  char32_t value = lead & (0x7F >> need);
  for (std::size_t i = 1; i < need; ++i) {
    if (i == s.size()) return Char{0, i, false, true};
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return Char{0, i, false, false};
    value = (value << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  return Char{value, need, true, false};
}

// Bytes at the start of s before its first invalid sequence.
constexpr std::size_t valid_length(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    const Char c = decode(s.substr(i));
    if (!c.valid) break;
    i += c.length;
  }
  return i;
}

// Whether the whole text is valid UTF-8.
constexpr bool is_valid(std::string_view s) noexcept { return valid_length(s) == s.size(); }

// Characters in s; each broken sequence counts as one, as it shows as one U+FFFD.
constexpr std::size_t char_count(std::string_view s) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += decode(s.substr(i)).length) ++n;
  return n;
}

// The longest prefix of s of at most max_bytes bytes that splits no character (nor
// broken sequence): one crossing the limit is left out whole.
constexpr std::string_view cut(std::string_view s, std::size_t max_bytes) noexcept {
  std::size_t end = 0;
  while (end < s.size()) {
    const std::size_t n = decode(s.substr(end)).length;
    if (end + n > max_bytes) break;
    end += n;
  }
  return s.substr(0, end);
}

// Where the character holding byte pos of s starts: pos after stepping back over at most
// three continuation bytes. Needs no look at the bytes before, so it suits a cut at the
// end of a long text.
constexpr std::size_t char_start(std::string_view s, std::size_t pos) noexcept {
  assert(pos < s.size());
  for (int back = 0; back < 3 && pos > 0; ++back, --pos) {
    if ((static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) break;
  }
  return pos;
}

// Appends the UTF-8 form of c; a value that is no Unicode scalar value (a surrogate, or
// above U+10FFFF) is left out, so valid text stays valid.
inline void append(std::string& out, char32_t c) {
  const auto cp = static_cast<utf8proc_int32_t>(c);
  if (c > 0x10FFFF || !utf8proc_codepoint_valid(cp)) return;
  utf8proc_uint8_t bytes[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(cp, bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

}  // namespace utf8
