#include "state/json_numbers.hpp"

#include <cstring>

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

bool may_hold_minus_zero(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
    if (at + 2 == text.size() || !continues_number(text[at + 2])) return true;
  }
  return false;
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
