/*
 * Checks the Unicode upper-casing and the row search that rests on it. Tables of inputs go through
 * to_upper and SearchQuery::matches, where the search text and the row's name are compared in
 * upper case but the symbol stays as received. One test swaps ICU's process-wide default locale
 * and puts it back, and the last one moves a short match through ASCII names of 1 to 59
 * characters.
 */
#include "state/search.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace tickerloom {
namespace search_test {

TEST(ToUpper, FullUnicodeMapping) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"abc xyz 123 -_/", "ABC XYZ 123 -_/"},
      {"straße", "STRASSE"},
      {"\xEF\xAC\x81le", "FILE"},              // "ﬁ" ligature becomes two letters
      {"\xC5\x89", "\xCA\xBCN"},               // "ŉ" -> "ʼN"
      {"café société", "CAFÉ SOCIÉTÉ"},
      {"i\xC4\xB1", "II"},                     // "i" and dotless "ı" both become "I"
      {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"},  // Greek
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(to_upper(c.in), c.out);
  }
}

TEST(ToUpper, IgnoresTheProcessLocale) {
  // With a Turkish default locale "i" would become "İ"; the root locale is used instead.
  const icu::Locale saved = icu::Locale::getDefault();
  // ICU calls do nothing when handed a status that already holds a failure, so it has to start as
  // U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::string upper = to_upper("istanbul \xC3\xBC");  // non-ASCII, so ICU does the work
  // The default locale belongs to the whole process, so it is put back before the result is
  // checked; tests run later in this process would otherwise see Turkish.
  icu::Locale::setDefault(saved, status);
  EXPECT_EQ(upper, "ISTANBUL \xC3\x9C");
}

TEST(SearchQuery, MatchRules) {
  struct Case {
    const char* name;
    const char* search;
    const char* sym;
    std::optional<std::string> row_name;
    bool matches;
  };
  const Case cases[] = {
      {"empty search matches all", "", "X", std::nullopt, true},
      {"symbol substring", "pl", "AAPL", std::nullopt, true},
      {"symbol is not upper-cased", "aapl", "aapl", std::nullopt, false},
      {"symbol kept as received when the search has no letters", "-1", "brk-1", std::nullopt, true},
      {"no name, no symbol match", "zz", "AAPL", std::nullopt, false},
      {"ASCII name in any case", "APPLE i", "AAPL", "Apple Inc.", true},
      {"ASCII name at its end", "inc.", "AAPL", "Apple Inc.", true},
      {"ASCII name, longer search", "apple inc. x", "AAPL", "Apple Inc.", false},
      {"non-ASCII search cannot match an ASCII name", "é", "X", "Cafe", false},
      {"non-ASCII name", "é", "X", "Café", true},
      {"name expands when upper-cased", "asse h", "X", "Straße Holding", true},
      {"ASCII search among a non-ASCII name's ASCII letters", "soc", "X", "Café Société", true},
      {"ASCII search found only by upper-casing the name", "ss", "X", "Straße", true},
      {"ASCII search in no form of a non-ASCII name", "caff", "X", "Café", false},
      {"ASCII search longer than a non-ASCII name", "abcdef", "X", "é", false},
      {"search expands when upper-cased", "straße", "X", "STRASSE", true},
      {"search ß finds SS in a symbol", "ß", "ASSA", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchQuery q(c.search);
    EXPECT_EQ(q.matches(c.sym, c.row_name), c.matches);
  }
}

TEST(SearchQuery, AsciiNamesOfEveryLengthAndEveryMatchPosition) {
  // Long ASCII names are scanned in blocks; a match must be found wherever it starts,
  // including the very end, and a near miss must not match.
  for (std::size_t len = 1; len < 60; ++len) {
    // Adding 3 to at instead of subtracting it from len keeps the unsigned arithmetic from
    // wrapping for names of 1 or 2 characters, which skip this loop. A name of 5 is tried at 0, 1
    // and 2.
    for (std::size_t at = 0; at + 3 <= len; ++at) {
      std::string name(len, 'x');
      name.replace(at, 3, "aBc");
      EXPECT_TRUE(SearchQuery("AbC").matches("Q", name)) << len << " " << at;
      EXPECT_TRUE(SearchQuery("c").matches("Q", name)) << len << " " << at;
      EXPECT_FALSE(SearchQuery("abd").matches("Q", name)) << len << " " << at;
      // This search is len + 3 characters long, so it can't fit in the name, even though its start
      // agrees with the text there when an x comes before the match.
      EXPECT_FALSE(SearchQuery("xab" + std::string(len, 'x')).matches("Q", name)) << len << " " << at;
    }
  }
}

}  // namespace
}  // namespace tickerloom
