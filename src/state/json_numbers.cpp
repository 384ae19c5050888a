#include "state/json_numbers.hpp"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tickerloom {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte that would continue a number token after its integer digits.
bool continues_number(char c) { return is_digit(c) || c == '.' || c == 'e' || c == 'E'; }

// Whether the integer token with these digits (no leading zeros in valid JSON) falls outside
// what the DOM reader stores exactly: int64 for negatives, uint64 for the rest, and "-0".
bool is_inexact_integer(bool negative, std::string_view digits) {
  if (negative) {
    if (digits == "0") return true;
    constexpr std::string_view kMin = "9223372036854775808";  // |int64 min|
    return digits.size() > kMin.size() || (digits.size() == kMin.size() && digits > kMin);
  }
  constexpr std::string_view kMax = "18446744073709551615";  // uint64 max
  return digits.size() > kMax.size() || (digits.size() == kMax.size() && digits > kMax);
}

}  // namespace

namespace {

// Whether the "-0" at p ends its token there.
bool ends_token(const char* p, const char* end) { return end - p == 2 || !continues_number(p[2]); }

// From p on, one byte at a time.
bool scan_minus_zero(const char* p, const char* end) {
  for (; end - p >= 2; ++p) {
    if (p[0] == '-' && p[1] == '0' && ends_token(p, end)) return true;
  }
  return false;
}

#if defined(__x86_64__)
// Whether a "-0" ends its token at any position p + i whose bit i is set in mask.
bool ends_token_at_any(const char* p, unsigned mask, const char* end) {
  for (; mask != 0; mask &= mask - 1) {
    if (ends_token(p + __builtin_ctz(mask), end)) return true;
  }
  return false;
}

// 32 positions at a time: a '-' whose next byte is '0'. Negative numbers are common in the
// feed, "-0" followed by anything but a fraction or exponent is not.
__attribute__((target("avx2"))) bool scan_minus_zero_avx2(const char* p, const char* end) {
  const __m256i minus = _mm256_set1_epi8('-');
  const __m256i zero = _mm256_set1_epi8('0');
  for (; end - p >= 33; p += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, minus), _mm256_cmpeq_epi8(next, zero))));
    if (ends_token_at_any(p, mask, end)) return true;
  }
  return scan_minus_zero(p, end);
}

// The same 16 positions at a time, with SSE2, which every x86-64 has.
bool scan_minus_zero_sse2(const char* p, const char* end) {
  const __m128i minus = _mm_set1_epi8('-');
  const __m128i zero = _mm_set1_epi8('0');
  for (; end - p >= 17; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, minus), _mm_cmpeq_epi8(next, zero))));
    if (ends_token_at_any(p, mask, end)) return true;
  }
  return scan_minus_zero(p, end);
}
#endif

}  // namespace

bool can_scan(MinusZeroScan scan) {
  switch (scan) {
    case MinusZeroScan::Bytes: return true;
#if defined(__x86_64__)
    case MinusZeroScan::Sse2: return true;
    case MinusZeroScan::Avx2: return __builtin_cpu_supports("avx2");
#endif
    default: return false;
  }
}

bool may_hold_minus_zero(std::string_view text, MinusZeroScan scan) {
  const char* p = text.data();
  const char* const end = p + text.size();
  switch (scan) {
#if defined(__x86_64__)
    case MinusZeroScan::Sse2: return scan_minus_zero_sse2(p, end);
    case MinusZeroScan::Avx2: return scan_minus_zero_avx2(p, end);
#endif
    default: return scan_minus_zero(p, end);
  }
}

bool may_hold_minus_zero(std::string_view text) {
  static const MinusZeroScan widest = can_scan(MinusZeroScan::Avx2)   ? MinusZeroScan::Avx2
                                      : can_scan(MinusZeroScan::Sse2) ? MinusZeroScan::Sse2
                                                                      : MinusZeroScan::Bytes;
  return may_hold_minus_zero(text, widest);
}

std::optional<std::string> floatify_inexact_integers(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // bytes of text already in out
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '"') {  // skip the string, escapes included; an unclosed one runs to the end
      ++i;
      while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (c != '-' && !is_digit(c)) {
      ++i;
      continue;
    }
    const bool negative = c == '-';
    if (negative) ++i;
    const std::size_t digits_start = i;
    while (i < n && is_digit(text[i])) ++i;
    const std::string_view digits = text.substr(digits_start, i - digits_start);
    if (i < n && continues_number(text[i])) {
      // A fraction and/or exponent: consume the rest of the token so that an exponent such
      // as the "-0" of "1e-0" is never taken for a token of its own.
      if (text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) ++i;
      }
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < n && is_digit(text[i])) ++i;
      }
      continue;
    }
    if (!digits.empty() && is_inexact_integer(negative, digits)) {
      if (out.empty()) out.reserve(n + 64);
      out.append(text.substr(copied, i - copied));
      out.append(".0");
      copied = i;
    }
  }
  if (copied == 0) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace tickerloom
