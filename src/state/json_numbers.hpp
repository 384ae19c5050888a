#pragma once
// Exact handling of the two integer forms simdjson's DOM reader cannot keep apart:
// "-0" (read as the integer 0) and integers beyond 64 bits (which fail the whole text).

#include <optional>
#include <string>
#include <string_view>

namespace tickerloom {

// True when text has a "-0" not followed by a digit, '.', 'e' or 'E'; cheap, but it does not
// skip strings, so true only means the exact rewrite below is worth running.
bool may_hold_minus_zero(std::string_view text);

// A copy of text in which every integer token outside strings that the DOM reader cannot
// keep exact ("-0", or a value outside int64 min..uint64 max) gets ".0" appended, so that
// it reads as the float it denotes; nullopt when no such token exists. Invalid JSON stays
// invalid: only a complete integer token is ever extended.
std::optional<std::string> floatify_inexact_integers(std::string_view text);

}  // namespace tickerloom
