// FeedStreams against a plain model of the order in which messages must apply, over random
// interleavings of stream openings, chunks, resets, early ends, odd frames and passing time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/quic_streams_model.hpp"

namespace tickerloom::feed {
namespace quic_streams_model_test {

using test::StreamsCoverage;
using test::StreamsScenario;

// Choices for the scenario from a seeded generator.
struct RandomSource {
  std::uint32_t pick(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
  }
  std::mt19937 rng;
};

void add(StreamsCoverage& total, const StreamsCoverage& run) {
  total.late_fills += run.late_fills;
  total.reordered += run.reordered;
  total.give_ups += run.give_ups;
  total.opened_after_give_up += run.opened_after_give_up;
  total.limit_reached += run.limit_reached;
  total.largest_held_at_give_up =
      std::max(total.largest_held_at_give_up, run.largest_held_at_give_up);
  total.two_frames += run.two_frames;
  total.dropped += run.dropped;
  total.applied += run.applied;
  total.counts.received += run.counts.received;
  total.counts.skipped_reset += run.counts.skipped_reset;
  total.counts.skipped_short += run.counts.skipped_short;
  total.counts.skipped_oversized += run.counts.skipped_oversized;
  total.counts.given_up += run.counts.given_up;
}

// Runs seeds from first, each for steps operations, then ends it as fill says; stops at
// the first disagreement. Returns what the runs reached.
StreamsCoverage run_seeds(std::uint32_t first, std::uint32_t seeds, int steps, bool fill) {
  StreamsCoverage total;
  for (std::uint32_t seed = first; seed < first + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomSource source{std::mt19937(seed)};
    StreamsScenario scenario(std::chrono::milliseconds(1000));
    for (int i = 0; i < steps && scenario.failure().empty(); ++i) scenario.step(source);
    if (scenario.failure().empty()) scenario.finish(source, fill);
    EXPECT_EQ(scenario.failure(), "");
    if (!scenario.failure().empty()) break;
    add(total, scenario.coverage());
  }
  return total;
}

TEST(QuicFeedStreamsModel, RandomRunsWhoseMissingStreamsFinallyComeMatchTheModel) {
  const StreamsCoverage c = run_seeds(1, 300, 300, true);
  // The runs went where the model makes a difference; a generator that never reorders or
  // never lets time pass would leave this test proving little.
  EXPECT_GT(c.reordered, 1000u);
  EXPECT_GT(c.late_fills, 100u);
  EXPECT_GT(c.give_ups, 5u);
  EXPECT_GT(c.opened_after_give_up, 100u);
  EXPECT_GT(c.limit_reached, 100u);
  EXPECT_GT(c.two_frames, 500u);
  EXPECT_GT(c.dropped, 200u);
  EXPECT_GT(c.counts.skipped_reset, 500u);
  EXPECT_GT(c.counts.skipped_short, 300u);
  EXPECT_GT(c.counts.skipped_oversized, 200u);
  EXPECT_GT(c.applied, 5000u);
}

TEST(QuicFeedStreamsModel, RandomRunsWithAStreamThatNeverComesMatchTheModel) {
  const StreamsCoverage c = run_seeds(1001, 300, 300, false);
  EXPECT_GT(c.give_ups, 200u);
  // Behind a missing stream the server can fill all its credit but the missing one's.
  EXPECT_EQ(c.largest_held_at_give_up, StreamsScenario::kStreamLimit - 1);
}

}  // namespace quic_streams_model_test
}  // namespace tickerloom::feed
