#include "ui/number_format.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tickerloom::ui {
namespace {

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
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_price(c.value), c.expected);
  }
  EXPECT_EQ(fmt_price(std::numeric_limits<double>::quiet_NaN()).size(), 3u);  // two-decimal branch, "nan"
}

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

TEST(NumberFormat, RelativeVolume) {
  const DoubleCase cases[] = {
      {1.96, "2.0x"}, {2.0, "2.0x"}, {0.04, "0.0x"}, {0.25, "0.2x"}, {-0.04, "-0.0x"}, {12.75, "12.8x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fmt_rvol(c.value), c.expected);
  }
}

}  // namespace
}  // namespace tickerloom::ui
