/*
 * Checks two text-level helpers for JSON integers that a 64-bit integer cannot carry exactly.
 * floatify_inexact_integers appends .0 to such tokens outside strings; may_hold_minus_zero is a
 * coarser scan that may report a -0 inside a string but must not miss one.
 */
#include "state/json_numbers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tickerloom {
namespace json_numbers_test {

TEST(FloatifyInexactIntegers, RewritesOnlyWholeIntegerTokensOutsideStrings) {
  struct Case {
    const char* name;
    std::string in;
    std::optional<std::string> out;
  };
  // An empty result means the text needs no change. Both sides of each limit are here:
  // 18446744073709551615 and -9223372036854775808 fit 64 bits and stay, while 18446744073709551616
  // and -9223372036854775809 gain .0.
  const Case cases[] = {
      {"nothing to do", R"({"a":[1,-1,0,1.5,-0.0,1e-0,18446744073709551615,-9223372036854775808]})", std::nullopt},
      {"-0", "[-0]", "[-0.0]"},
      {"-0 at the very end", "-0", "-0.0"},
      {"2^64", "[18446744073709551616,1]", "[18446744073709551616.0,1]"},
      {"one below int64 min", "[-9223372036854775809]", "[-9223372036854775809.0]"},
      {"long integer", "[" + std::string(30, '7') + "]", "[" + std::string(30, '7') + ".0]"},
      {"big integer with exponent untouched", "[18446744073709551616e0]", std::nullopt},
      {"big integer with fraction untouched", "[18446744073709551616.5]", std::nullopt},
      {"inside a string", R"(["-0","18446744073709551616"])", std::nullopt},
      {"after an escaped quote", R"(["\"-0",-0])", R"(["\"-0",-0.0])"},
      {"after an escaped backslash", R"(["\\",-0])", R"(["\\",-0.0])"},
      {"exponent digits are part of their token", "[1e-0,2E-0]", std::nullopt},
      {"several", R"({"-0":-0,"x":[18446744073709551616,-0]})",
       R"({"-0":-0.0,"x":[18446744073709551616.0,-0.0]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(floatify_inexact_integers(c.in), c.out);
  }
}

TEST(MayHoldMinusZero, FindsEveryIntegerMinusZeroAndSkipsFloats) {
  EXPECT_TRUE(may_hold_minus_zero("[-0]"));
  EXPECT_TRUE(may_hold_minus_zero("-0"));
  EXPECT_TRUE(may_hold_minus_zero("[-0 ]"));
  EXPECT_TRUE(may_hold_minus_zero(R"(["a-0"])"));  // strings are not skipped: only a hint
  // A point, an exponent letter or another digit after the 0 makes a longer token, so none of
  // these is an integer -0.
  EXPECT_FALSE(may_hold_minus_zero("[-0.5,-0e1,-0E1,-01,-1,0]"));
  EXPECT_FALSE(may_hold_minus_zero(""));
  EXPECT_FALSE(may_hold_minus_zero("-"));
}

TEST(MayHoldMinusZero, AtEveryPositionOfALongText) {
  // A "-0" must be found at any offset, also as the last two bytes, and a "-0." nowhere.
  for (std::size_t len = 2; len < 100; ++len) {
    // Lengths up to 99 also put the pair across 16, 32 and 64 byte boundaries, where a scan in
    // blocks could lose it.
    for (std::size_t at = 0; at + 2 <= len; ++at) {
      std::string text(len, ' ');
      text[at] = '-';
      text[at + 1] = '0';
      EXPECT_TRUE(may_hold_minus_zero(text)) << len << " " << at;
      if (at + 2 < len) {
        text[at + 2] = '.';
        EXPECT_FALSE(may_hold_minus_zero(text)) << len << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tickerloom
