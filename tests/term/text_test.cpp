/*
 * Feeds short strings to GraphemeReader and compares the pieces it returns, each a symbol with its
 * width in cells, then checks that display_width adds up to the same widths. Control characters
 * and broken UTF-8 are expected as the replacement symbol, one cell wide, so an escape sequence in
 * the input loses its effect. Marks without a usable base are expected to vanish.
 */
#include "term/text.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace text_test {

using Pieces = std::vector<std::pair<std::string, int>>;

// Copies each symbol into its own string, so the pieces stay usable after the reader is gone.
Pieces graphemes(std::string_view text) {
  Pieces out;
  term::GraphemeReader reader(text);
  term::Grapheme g;
  while (reader.next(g)) out.emplace_back(std::string(g.symbol), g.width);
  return out;
}

const std::string R(term::kReplacement);

struct Case {
  const char* name;
  std::string input;
  Pieces expected;
};

TEST(GraphemeReader, SplitsSanitisesAndMeasures) {
  const std::string e_acute = "e\xCC\x81";
  const Case cases[] = {
      {"printable ASCII", "ab", {{"a", 1}, {"b", 1}}},
      {"escape sequence is neutralised", "a\x1b[2J", {{"a", 1}, {R, 1}, {"[", 1}, {"2", 1}, {"J", 1}}},
      {"NUL, tab, newline, DEL", std::string("\0\t\n\x7f", 4), {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
      {"C1 controls NEL and CSI", "\xC2\x85\xC2\x9B", {{R, 1}, {R, 1}}},
      {"last C0 and first printable", "\x1f ", {{R, 1}, {" ", 1}}},
      {"U+00A0 is not a control", "\xC2\xA0", {{"\xC2\xA0", 1}}},
      {"stray continuation byte", "\x80" "a", {{R, 1}, {"a", 1}}},
      {"truncated sequence is one stand-in", "\xE2\x82" "a", {{R, 1}, {"a", 1}}},
      {"truncated at the end", "a\xF0\x9F\x98", {{"a", 1}, {R, 1}}},
      {"overlong form", "\xC0\xAF", {{R, 1}, {R, 1}}},
      {"overlong three-byte form", "\xE0\x80\xAF", {{R, 1}, {R, 1}, {R, 1}}},
      {"surrogate", "\xED\xA0\x80", {{R, 1}, {R, 1}, {R, 1}}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
      {"invalid lead byte", "\xFF" "a", {{R, 1}, {"a", 1}}},
      {"combining mark joins its base", e_acute + "x", {{e_acute, 1}, {"x", 1}}},
      {"orphan combining mark is dropped", "\xCC\x81" "a", {{"a", 1}}},
      {"mark after a stand-in is dropped", "\x01\xCC\x81", {{R, 1}}},
      {"zero-width space after a base is dropped", "a\xE2\x80\x8B", {{"a", 1}}},
      {"zero-width joiner rides with its base", "a\xE2\x80\x8D", {{"a\xE2\x80\x8D", 1}}},
      {"wide CJK", "\xE4\xB8\xAD" "a", {{"\xE4\xB8\xAD", 2}, {"a", 1}}},
      {"wide emoji", "\xF0\x9F\x98\x80", {{"\xF0\x9F\x98\x80", 2}}},
      {"box drawing and dot are narrow", "\xE2\x94\x80\xE2\x97\x8F", {{"\xE2\x94\x80", 1}, {"\xE2\x97\x8F", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(graphemes(c.input), c.expected);
  }
}

TEST(GraphemeReader, CapsTheBytesOfOneCluster) {
  std::string text = "e";
  // Of the 40 two-byte marks, 15 fit and the other 25 are dropped without forming pieces of their
  // own, which is why just two pieces are expected.
  for (int i = 0; i < 40; ++i) text += "\xCC\x81";
  text += "z";
  const Pieces pieces = graphemes(text);
  ASSERT_EQ(pieces.size(), 2u);
  // 1 + 15 * 2 = 31 bytes fit; the sixteenth mark would make 33.
  EXPECT_EQ(pieces[0].first, text.substr(0, 31));
  EXPECT_EQ(pieces[0].second, 1);
  EXPECT_EQ(pieces[1].first, "z");
}

TEST(DisplayWidth, CountsCells) {
  EXPECT_EQ(term::display_width(""), 0u);
  // One cell for "a" and two each for the CJK character and the emoji: 1 + 2 + 2 = 5.
  EXPECT_EQ(term::display_width("a\xE4\xB8\xAD\xF0\x9F\x98\x80"), 5u);
  EXPECT_EQ(term::display_width("e\xCC\x81\x01"), 2u);
}

}  // namespace
