#pragma once
// The leak check of a feed connection cut again and again in this process.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <iostream>
#include <string>

#include "support/feed_runner.hpp"
#include "support/process_usage.hpp"
#include "support/sim_process.hpp"

namespace tickerloom::test {

// Has sim add the symbol MARKround and waits until feed holds it while connected: after a
// cut, the next connection's snapshot (which comes first) is in.
inline ::testing::AssertionResult data_arrives(SimProcess& sim, FeedRunner& feed, std::size_t round) {
  const std::string mark = "MARK" + std::to_string(round);
  if (!sim.command("set " + mark + " 1.5") ||
      !feed.wait_until([&](const App& a) { return a.connected && a.symbols.contains(mark); },
                       std::chrono::seconds(10))) {
    return ::testing::AssertionFailure() << "no data after reconnect " << round;
  }
  return ::testing::AssertionSuccess();
}

// Runs round(1), round(2), … (each cuts connection n and waits for the next one's data): six
// to warm up, then twenty measured. The descriptors must come back to their count, and the
// heap may not grow by 6 MiB. Heap figures are taken after each round; in-flight buffers (a
// snapshot text, a parser growing to it on a thread that had not parsed one yet) make single
// figures noisy, so the lowest of the first rounds is compared with the lowest of the last
// ones. A snapshot kept per round would add about 7 MB between the two; a parser growing
// late, about 3 MB. Prints the figures, with rounds named as what ("disconnects").
inline void expect_rounds_leak_nothing(const std::string& what,
                                       const std::function<::testing::AssertionResult(std::size_t)>& round) {
  std::size_t attempt = 1;
  for (; attempt <= 6; ++attempt) ASSERT_TRUE(round(attempt));
  constexpr std::size_t kRounds = 20;
  constexpr std::size_t kSample = 5;
  const auto usage = measure_rounds(kRounds, kSample, [&](std::size_t i) {
    const auto returned = round(attempt + i);
    EXPECT_TRUE(returned);
    return static_cast<bool>(returned);
  });
  ASSERT_TRUE(usage.completed);
  std::cout << "after " << kRounds << " " << what << ": " << describe(usage, kSample) << std::endl;

  EXPECT_EQ(usage.after.open_fds, usage.before.open_fds);
  EXPECT_LT(usage.last_low, usage.first_low + 6 * 1024 * 1024);
}

}  // namespace tickerloom::test
