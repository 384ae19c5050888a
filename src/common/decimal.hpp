#pragma once
// Reading an unsigned decimal number from text, with the error texts a user is shown.

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "common/error.hpp"

namespace tickerloom {

// Reads text as a number from 0 to max: one optional leading "+", then ASCII digits and
// nothing else (no blanks, no "-"); leading zeros are fine. Errors: "cannot parse integer from
// empty string" for "", "number too large to fit in target type" when the leading digits alone
// exceed max (whatever follows them), otherwise "invalid digit found in string".
inline Result<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) {
  if (text.empty()) return fail("cannot parse integer from empty string");
  if (text.front() == '+') text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc::result_out_of_range || (ec == std::errc{} && value > max)) {
    return fail("number too large to fit in target type");
  }
  if (ec != std::errc{} || stop != end) return fail("invalid digit found in string");
  return value;
}

}  // namespace tickerloom
