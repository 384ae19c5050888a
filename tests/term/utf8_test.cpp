/*
 * Pins down the UTF-8 functions with tables of valid and broken byte sequences, and compares
 * decode with utf8proc over about a million inputs. One rule runs through the tables: a broken
 * sequence counts as a single character whose length is the part that was still well formed, at
 * least one byte. The counting and cutting tests rely on that length, so a change in how decode
 * measures broken input shows up in them as well.
 */
#include "common/utf8.hpp"

#include <utf8proc.h>

#include <string>

#include <gtest/gtest.h>

namespace utf8_test {

TEST(Utf8, DecodeReportsTheCharacterOrHowFarItGot) {
  struct Case {
    const char* name;
    std::string_view bytes;
    bool valid;
    char32_t value;
    std::size_t length;
    bool cut_short;
  };
  // For broken input, length is how far to skip: E2 82 followed by "x" gives 2, but ED A0 gives 1
  // because A0 may not follow ED. cut_short is set when the text ends while its bytes could still
  // begin a valid character, so F0 9F 98 is cut short and ED A0 is simply broken.
  const Case cases[] = {
      {"ASCII", "a\x80", true, U'a', 1, false},
      {"NUL", std::string_view("\0", 1), true, 0, 1, false},
      {"two bytes", "\xC3\xA9", true, U'\u00E9', 2, false},
      {"three bytes", "\xE2\x82\xAC", true, U'\u20AC', 3, false},
      {"four bytes", "\xF0\x9F\x98\x80", true, U'\U0001F600', 4, false},
      {"smallest of each length", "\xE0\xA0\x80", true, 0x800, 3, false},
      {"last before surrogates", "\xED\x9F\xBF", true, 0xD7FF, 3, false},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4, false},
      {"stray continuation byte", "\x80", false, 0, 1, false},
      {"overlong two-byte lead", "\xC0\xAF", false, 0, 1, false},
      {"overlong three bytes", "\xE0\x9F\xBF", false, 0, 1, false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, 0, 1, false},
      {"surrogate", "\xED\xA0\x80", false, 0, 1, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1, false},
      {"lead past F4", "\xF5\x80\x80\x80", false, 0, 1, false},
      {"broken third byte", "\xE2\x82x", false, 0, 2, false},
      {"broken fourth byte", "\xF0\x9F\x98x", false, 0, 3, false},
      {"text ends after the lead", "\xC3", false, 0, 1, true},
      {"text ends inside four bytes", "\xF0\x9F\x98", false, 0, 3, true},
      {"ends early but already broken", "\xED\xA0", false, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const utf8::Char got = utf8::decode(c.bytes);
    EXPECT_EQ(got.valid, c.valid);
    // A broken sequence has value 0, the same as a real NUL, so valid is what tells the two apart.
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.cut_short, c.cut_short);
  }
}

// The rules are ours so that broken sequences can be measured; utf8proc must agree on
// what is valid and what it means. Every lead and second byte, with the edges of the
// continuation range after them.
TEST(Utf8, DecodeAgreesWithUtf8proc) {
  // 7F and C0 lie just outside the continuation range, 80 and BF just inside. Four values for each
  // of the last two bytes keep the loops at 256 * 256 * 16 = 1,048,576 inputs.
  const unsigned char tails[] = {0x7F, 0x80, 0xBF, 0xC0};
  for (int lead = 0; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (unsigned char third : tails) {
        for (unsigned char fourth : tails) {
          const unsigned char bytes[] = {static_cast<unsigned char>(lead),
                                         static_cast<unsigned char>(second), third, fourth};
          // Four bytes are always passed, so no sequence can run off the end and cut_short does
          // not come into play here.
          const utf8::Char ours = utf8::decode(std::string_view(reinterpret_cast<const char*>(bytes), 4));
          utf8proc_int32_t value = -1;
          const utf8proc_ssize_t n = utf8proc_iterate(bytes, 4, &value);
          // ASSERT stops at the first mismatch instead of reporting thousands. The unary plus
          // prints the bytes as numbers rather than as characters.
          ASSERT_EQ(ours.valid, n > 0) << std::hex << lead << ' ' << second << ' ' << +third << ' ' << +fourth;
          // For invalid input utf8proc returns just a negative error code, so there is no length
          // to compare.
          if (ours.valid) {
            ASSERT_EQ(ours.length, static_cast<std::size_t>(n));
            ASSERT_EQ(ours.value, static_cast<char32_t>(value));
          }
        }
      }
    }
  }
}

TEST(Utf8, WholeTextChecksCountsAndCuts) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t valid_length;
    std::size_t chars;
  };
  // valid_length counts the bytes before the first broken sequence, while char_count carries on
  // past it. In "ab", E2 82, "x" the valid part is 2 bytes, but there are 4 characters: a, b, the
  // broken pair and x.
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"ASCII", "Energy", 6, 6},
      {"mixed lengths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10, 4},
      {"broken in the middle", "ab\xE2\x82x", 2, 4},
      {"cut short at the end", "ab\xF0\x9F\x98", 2, 3},
      {"each bad lead counts alone", "\xFF\xFF", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8::valid_length(c.text), c.valid_length);
    // Derived from the same column: a text is valid exactly when its valid part covers all of it,
    // which makes the empty text valid.
    EXPECT_EQ(utf8::is_valid(c.text), c.valid_length == c.text.size());
    EXPECT_EQ(utf8::char_count(c.text), c.chars);
  }
}

TEST(Utf8, CutLeavesACharacterAcrossTheLimitOutWhole) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view expected;
  };
  // The limit is 12 bytes, not characters. "Energy " takes 7 and the first euro sign ends at 10;
  // the second would end at 13, so it is left out whole. A broken sequence is treated alike: E2 82
  // after 11 bytes would also end at 13.
  const Case cases[] = {
      {"short", "Energy", "Energy"},
      {"exactly twelve", "Twelve bytes", "Twelve bytes"},
      {"long ASCII", "Information Technology", "Information "},
      {"two-byte character across the limit", "abcdefghijk\xC3\xA9x", "abcdefghijk"},
      {"two-byte character ending at the limit", "abcdefghij\xC3\xA9x", "abcdefghij\xC3\xA9"},
      {"three-byte character across the limit", "Energy \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "Energy \xE2\x82\xAC"},
      {"four-byte character across the limit", "abcdefghi\xF0\x9F\x93\x88", "abcdefghi"},
      {"invalid bytes count one each", "abcdefghijk\xFF\xFF", "abcdefghijk\xFF"},
      {"a broken sequence stays whole", "abcdefghijk\xE2\x82", "abcdefghijk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8::cut(c.text, 12), c.expected);
  }
}

TEST(Utf8, CharStartStepsBackOverAtMostThreeContinuationBytes) {
  struct Case {
    const char* name;
    std::string_view text;
    std::size_t pos;
    std::size_t expected;
  };
  // With four continuation bytes after "a", position 4 goes back three steps to 1 and stops there,
  // although that byte is a continuation byte too: no UTF-8 character has more than three of them.
  const Case cases[] = {
      {"ASCII", "abc", 2, 2},
      {"lead byte itself", "a\xF0\x9F\x98\x80", 1, 1},
      {"last byte of four", "a\xF0\x9F\x98\x80", 4, 1},
      {"second byte of three", "\xE2\x82\xAC", 1, 0},
      {"four continuation bytes", "a\x80\x80\x80\x80", 4, 1},
      {"stops at the start", "\x80\x80", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8::char_start(c.text, c.pos), c.expected);
  }
}

TEST(Utf8, AppendWritesScalarValuesAndLeavesOthersOut) {
  // The values sit on both sides of each change in encoded length (7F/80, 7FF/800, FFFF/10000) and
  // of the surrogate gap.
  for (char32_t c : {U'\0', U'a', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\uD7FF', U'\uE000',
                     U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    std::string text;
    utf8::append(text, c);
    const utf8::Char back = utf8::decode(text);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.value, c);
    // Equal lengths show that append wrote this one character and nothing after it.
    EXPECT_EQ(back.length, text.size());
  }
  // The first and last surrogate, the first value past U+10FFFF and the largest 32-bit value.
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    // Starts with some text, so that clearing the string would be noticed as well as adding to it.
    std::string text = "x";
    utf8::append(text, c);
    EXPECT_EQ(text, "x");
  }
}

}  // namespace
