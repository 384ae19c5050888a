/*
 * Checks the clock of a simulated trading day, which counts in seconds since midnight. Clock texts
 * must turn into such seconds or be refused, and the volume model must agree with itself:
 * volume_share is the part of the day's volume traded so far, intensity the pace at a moment.
 */
#include "session_clock.hpp"

#include <gtest/gtest.h>

namespace tickerloom::sim {
namespace session_clock_test {

TEST(SessionClock, ParsesHoursAndMinutes) {
  struct Case {
    const char* text;
    // "09:45" gives 32400 + 2700 = 35100. The hour may have one digit, the minutes need two.
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"09:45", 9 * 3600 + 45 * 60}, {"9:45", 9 * 3600 + 45 * 60}, {"00:00", 0},
      {"23:59", 23 * 3600 + 59 * 60}, {"16:00", 16 * 3600},
      {"24:00", std::nullopt},        {"09:60", std::nullopt}, {"0945", std::nullopt},
      {"09:4", std::nullopt},         {"", std::nullopt},      {":45", std::nullopt},
      {"+9:45", std::nullopt},        {"09:-5", std::nullopt}, {"09:45:00", std::nullopt},
      {"123:45", std::nullopt},       {"a9:45", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_clock(c.text), c.seconds);
  }
}

TEST(SessionClock, VolumeShareRisesThroughTheDay) {
  EXPECT_EQ(volume_share(3 * 3600), 0);
  EXPECT_EQ(volume_share(kPostMarketEnd), 1);
  EXPECT_EQ(intensity(2 * 3600), 0);
  EXPECT_EQ(intensity(21 * 3600), 0);
  // Extended hours trade a small part of the day; the session the rest.
  EXPECT_LT(volume_share(kOpen), 0.05);
  EXPECT_GT(volume_share(kClose), 0.95);
  double before = 0;
  // Walks the day minute by minute; equal neighbours pass, only a fall in the share fails.
  for (double t = kPreMarketStart; t <= kPostMarketEnd; t += 60) {
    const double share = volume_share(t);
    ASSERT_GE(share, before) << clock_text(t);
    before = share;
  }
  // A busy open and close around a midday lull.
  EXPECT_GT(intensity(kOpen + 60), 2.5 * intensity(kOpen + 3 * 3600));
  EXPECT_GT(intensity(kClose - 60), 1.8 * intensity(kOpen + 3 * 3600));
}

}  // namespace
}  // namespace tickerloom::sim
