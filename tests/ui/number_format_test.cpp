/*
 * Pins the exact text the number formatters give, character by character. Most tests walk a table
 * of inputs and expected texts, while one compares fmt_price and fmt_rvol with printf over
 * thousands of random values. The last test covers the fit_ functions, which take a column width
 * as well and shorten only a text that exceeds it. The tests share no state, so each can run
 * alone.
 */
#include "ui/number_format.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tickerloom::ui {
namespace number_format_test {

// Input and expected text for the formatters that take a double.
struct DoubleCase {
  double value;
  const char* expected;
};

TEST(NumberFormat, Price) {
  const DoubleCase cases[] = {
      {0.0, "-"},        {-0.0, "-"},          {0.5, "0.5000"},      {-3, "-3.0000"},
      {1, "1.00"},       {12.5, "12.50"},      {0.99999, "1.0000"},  {0.00004, "0.0000"},
      {-0.00004, "-0.0000"}, {1234567.891, "1234567.89"}, {1.005, "1.00"},  // 1.005 is just below the tie
      {0.00005, "0.0001"},   // the double lies just above the tie
      {2.125, "2.12"},       // exact tie, to even
      {2.375, "2.38"},
  };
  for (const auto& c : cases) {
    // All cases share one EXPECT line, so the trace is what tells which input failed.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_price(c.value), c.expected);
  }
  // Only the length is checked; three characters rule out both the dash for zero and a signed
  // "-nan".
  EXPECT_EQ(fmt_price(std::numeric_limits<double>::quiet_NaN()).size(), 3u);  // two-decimal branch, "nan"
}

// The texts are printf's "%.*f" of the value, whatever its size: random values of every
// magnitude a feed may send, and values on and beside the ties of each decimal.
TEST(NumberFormat, FixedPointTextIsPrintfs) {
  // The fixed seed repeats the same values on every run with a given standard library; the
  // distributions may differ between libraries.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 24);
  const auto printf_text = [](double value, int decimals) {
    // The longest text is -1e308 with four decimals: sign, 309 digits, point and 4 digits make 315
    // characters. snprintf returns the full length even when it truncates, so the string built
    // from n needs the text to fit.
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return std::string(buf, static_cast<std::size_t>(n));
  };
  // Zero must stay out of this list, because fmt_price writes "-" for it where printf writes
  // digits.
  std::vector<double> values{1e308, -1e308, 5e-324, 0.125, 0.375, 2.5, 1.0 / 3};
  for (int i = 0; i < 20000; ++i) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    // Alternating signs exercise both precisions at large sizes: any negative value is below 1 and
    // so gets four decimals.
    values.push_back(i % 2 ? v : -v);
    values.push_back(std::round(v * 1000) / 1000 + 0.005);  // near a tie of two decimals
  }
  for (const double v : values) {
    SCOPED_TRACE(v);
    // ASSERT stops at the first mismatch; a broken formatter could otherwise report tens of
    // thousands of failures.
    ASSERT_EQ(fmt_price(v), printf_text(v, v < 1.0 ? 4 : 2));
    ASSERT_EQ(fmt_rvol(v), printf_text(v, 1) + "x");
  }
}

// The sign comes from the value before rounding, so -0.04 reads "-0.0%" while a true zero reads
// "+0.0%". Exact ties go to the even digit: -12.25 gives "-12.2%".
TEST(NumberFormat, SignedPercent) {
  const DoubleCase cases[] = {
      {3.46, "+3.5%"}, {0.0, "+0.0%"},    {-0.04, "-0.0%"}, {-12.25, "-12.2%"},
      {-0.0, "+0.0%"},  // a feed's "-0" is zero
      {0.25, "+0.2%"},  {0.35, "+0.3%"},  // 0.35 is stored just below the tie
      {-0.05, "-0.1%"}, {100, "+100.0%"}, {-1e-300, "-0.0%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_percent(c.value), c.expected);
  }
}

// The unit is chosen before rounding, so 999999 stays in thousands as "1000K". Negative volumes
// are written in full, down to the int64 minimum, whose negation would overflow.
TEST(NumberFormat, Volume) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  const Case cases[] = {
      {999, "999"},         {1000, "1K"},           {1500, "2K"},          {2500, "2K"},
      {3500, "4K"},         {999999, "1000K"},      {1000000, "1.0M"},     {12345678, "12.3M"},
      {-2500, "-2500"},     {0, "0"},               {1050000, "1.1M"},     {1250000, "1.2M"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854.8M"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_volume(c.value), c.expected);
  }
}

// The dollar sign comes before the minus, and negative amounts are not abbreviated. 999.6 is still
// under 1000 when the unit is chosen, hence "$1000" and not "$1K".
TEST(NumberFormat, Dollars) {
  const DoubleCase cases[] = {
      {0, "$0"},         {999.4, "$999"},     {999.6, "$1000"},  {1000, "$1K"},
      {2500000, "$2.5M"}, {999999.9, "$1000K"}, {2500, "$2K"},    {-1500, "$-1500"},
      {-0.4, "$-0"},     {0.5, "$0"},         {1.5, "$2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_dollars(c.value), c.expected);
  }
}

// 0.25 and 12.75 are exact ties and go to the even digit, one down to 0.2 and the other up to
// 12.8.
TEST(NumberFormat, RelativeVolume) {
  const DoubleCase cases[] = {
      {1.96, "2.0x"}, {2.0, "2.0x"}, {0.04, "0.0x"}, {0.25, "0.2x"}, {-0.04, "-0.0x"}, {12.75, "12.8x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_rvol(c.value), c.expected);
  }
}

// Table cells: texts that fit stay exactly as the format makes them; a text too long for its
// column changes unit instead of being cut into a different number.
TEST(NumberFormat, CellTextsFitTheirColumnWithoutChangingWhatTheyRead) {
  // The text is computed while the table is built, so a row keeps no input; the name identifies it
  // on failure.
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  // The second argument is the column width in characters. "$999.9M" is exactly 7 and stays;
  // "$1000.0M" would be 8, so the amount moves to billions. Prices lose decimals before they take
  // a unit: 712345.67 needs 8 characters even with one decimal, so it becomes "712346".
  const Case cases[] = {
      {"$999.9M fits", fit_dollars(999'900'000, 7), "$999.9M"},
      {"$1000.0M shows billions", fit_dollars(999'999'999, 7), "$1.0B"},
      {"one billion", fit_dollars(1'000'000'000, 7), "$1.0B"},
      {"reported fault", fit_dollars(1'762'700'000, 7), "$1.8B"},
      {"tens of billions", fit_dollars(30'123'400'000, 7), "$30.1B"},
      {"hundreds of billions", fit_dollars(999'900'000'000, 7), "$999.9B"},
      {"past a thousand billions", fit_dollars(1'234'000'000'000, 7), "$1.2T"},
      {"small dollars unchanged", fit_dollars(999.6, 7), "$1000"},
      {"negative dollars keep their unit", fit_dollars(-12'345'678, 7), "$-12.3M"},
      {"volume 9,999.9M fits", fit_volume(9'999'900'000, 7), "9999.9M"},
      {"volume 10,000M", fit_volume(10'000'000'000, 7), "10.0B"},
      {"volume per minute 1,234.5M", fit_volume(1'234'500'000, 6), "1.2B"},
      {"volume per minute 999.9M fits", fit_volume(999'900'000, 6), "999.9M"},
      {"largest volume", fit_volume(std::numeric_limits<std::int64_t>::max(), 7), "9.2E"},
      {"negative volume", fit_volume(-12'345'678, 7), "-12.3M"},
      {"price 9,999.99 fits", fit_price(9'999.99, 7), "9999.99"},
      {"price 12,345.67 drops a decimal", fit_price(12'345.67, 7), "12345.7"},
      {"price 100,000", fit_price(100'000, 7), "100000"},
      {"price 712,345.67", fit_price(712'345.67, 7), "712346"},
      {"price 12,345,678", fit_price(12'345'678, 7), "12.3M"},
      {"price below 1 unchanged", fit_price(0.5, 7), "0.5000"},
      {"percent +999.9% fits", fit_percent(999.9, 7), "+999.9%"},
      {"percent +1234.6%", fit_percent(1234.6, 7), "+1235%"},
      {"percent -12345.6%", fit_percent(-12'345.6, 7), "-12346%"},
      {"percent +123456.7%", fit_percent(123'456.7, 7), "+123K%"},
      {"relative volume 999.9x fits", fit_rvol(999.9, 6), "999.9x"},
      {"relative volume 1234.5x, a tie to even", fit_rvol(1234.5, 6), "1234x"},
      {"relative volume 123456x", fit_rvol(123'456, 6), "123Kx"},
      {"HOD count 999,999 fits", fit_count(999'999, 6), "999999"},
      {"HOD count 1,234,567", fit_count(1'234'567, 6), "1.2M"},
      {"HOD count 4,294,967,295", fit_count(4'294'967'295u, 6), "4.3B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, c.expected);
  }
}

}  // namespace
}  // namespace tickerloom::ui
