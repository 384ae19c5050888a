#include "state/search.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tickerloom {
namespace {

bool is_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; n > 0; ++p, --n) {
    if ((static_cast<unsigned char>(*p) & 0x80u) != 0) return false;
  }
  return true;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Whether hay[at..] upper-cased starts with needle (which fits in hay from at).
bool ascii_upper_matches_at(std::string_view hay, std::size_t at, std::string_view needle) {
  for (std::size_t j = 0; j < needle.size(); ++j) {
    if (ascii_upper(hay[at + j]) != needle[j]) return false;
  }
  return true;
}

#if defined(__SSE2__)
// The ASCII upper-casing of 16 bytes.
__m128i ascii_upper16(__m128i v) {
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), v));
  return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8('a' - 'A')));
}

// Start positions at..at+15 where the upper-cased hay holds needle's first two bytes.
unsigned two_byte_candidates(const char* at, __m128i first, __m128i second) {
  const __m128i here = ascii_upper16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
  const __m128i next = ascii_upper16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
}
#endif

// Whether the ASCII upper-casing of hay contains needle (at least one byte long). This runs
// for every row a search does not find by symbol, so long names are scanned 16 bytes at a time.
bool ascii_upper_contains(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  const std::size_t last_start = hay.size() - needle.size();
#if defined(__SSE2__)
  if (needle.size() >= 2 && hay.size() >= 17) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    // Blocks of 16 start positions, each reading 17 bytes; the last block may overlap the one
    // before it so that it ends exactly at the end of hay.
    for (std::size_t block = 0;; block += 16) {
      if (block + 17 > hay.size()) block = hay.size() - 17;
      unsigned mask = two_byte_candidates(hay.data() + block, first, second);
      while (mask != 0) {
        const std::size_t at = block + static_cast<std::size_t>(__builtin_ctz(mask));
        if (at <= last_start && ascii_upper_matches_at(hay, at, needle)) return true;
        mask &= mask - 1;
      }
      if (block + 17 == hay.size()) return false;
    }
  }
#endif
  for (std::size_t at = 0; at <= last_start; ++at) {
    if (ascii_upper(hay[at]) == needle[0] && ascii_upper_matches_at(hay, at, needle)) return true;
  }
  return false;
}

}  // namespace

void to_upper_into(std::string_view text, std::string& out) {
  out.clear();
  if (is_ascii(text)) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = ascii_upper(text[i]);
    return;
  }
  assert(text.size() <= static_cast<std::size_t>(INT32_MAX));
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale; nullptr would pick the process locale (Turkish "i" -> "İ").
  icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            sink, nullptr, status);
  if (U_FAILURE(status)) out.assign(text);
}

std::string to_upper(std::string_view text) {
  std::string out;
  to_upper_into(text, out);
  return out;
}

SearchQuery::SearchQuery(std::string_view typed) : upper_(to_upper(typed)), ascii_(is_ascii(upper_)) {}

bool SearchQuery::matches(std::string_view sym, const std::optional<std::string>& name) const {
  if (upper_.empty()) return true;
  if (sym.find(upper_) != std::string_view::npos) return true;
  if (!name) return false;
  if (is_ascii(*name)) {
    // An ASCII name upper-cases to ASCII, so it can hold only an ASCII search.
    return ascii_ && ascii_upper_contains(*name, upper_);
  }
  to_upper_into(*name, scratch_);
  return scratch_.find(upper_) != std::string::npos;
}

}  // namespace tickerloom
