// The real feed task under faults: forced disconnects in a row must not leak descriptors or
// memory, and a flood of junk frames must change nothing and keep the connection.
#include "feed/ws_client.hpp"

#include <chrono>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "support/feed_runner.hpp"
#include "support/process_usage.hpp"
#include "support/sim_process.hpp"

namespace tickerloom::feed {
namespace ws_fault_test {

using namespace std::chrono_literals;
using test::FeedRunner;
using test::SimProcess;

constexpr auto kWait = 10s;

std::string url_of(const SimProcess& sim) {
  return "ws://127.0.0.1:" + std::to_string(sim.port()) + "/api/ws/scanner";
}

// A market big enough (a snapshot of about half a megabyte) that a buffer or a connection kept
// per attempt would show in the resident memory.
constexpr std::size_t kSymbols = 2000;

// Cuts the connection (alternating a close frame and a dropped socket) and waits until the
// next one has been upgraded and its snapshot applied. Attempts are counted from 1.
::testing::AssertionResult disconnect_and_return(SimProcess& sim, FeedRunner& feed,
                                                 std::size_t attempt) {
  if (!sim.command(attempt % 2 == 0 ? "drop" : "close bye")) {
    return ::testing::AssertionFailure() << "the simulator refused the command";
  }
  if (!sim.wait_for_lines("upgraded " + std::to_string(attempt + 1) + " ", 1, kWait)) {
    return ::testing::AssertionFailure() << "no reconnect after disconnect " << attempt;
  }
  // The snapshot comes first on a new connection; a marker sent after it shows it is in.
  const std::string mark = "MARK" + std::to_string(attempt);
  if (!sim.command("set " + mark + " 1.5") ||
      !feed.wait_until([&](const App& a) { return a.connected && a.symbols.contains(mark); },
                       kWait)) {
    return ::testing::AssertionFailure() << "no data after reconnect " << attempt;
  }
  return ::testing::AssertionSuccess();
}

TEST(WsFaults, TwentyDisconnectsInARowLeakNoDescriptorsOrMemory) {
  auto sim = SimProcess::start({"--symbols", std::to_string(kSymbols), "--rate", "20",
                                "--batch", "50", "--seed", "11", "--ping-every", "0.5"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), WsClientOptions{100ms, 2000ms});
  ASSERT_TRUE(feed.wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == kSymbols; }, kWait));

  // Heap figures are taken after each round; in-flight buffers (a snapshot text, a parser
  // growing to it on a thread that had not parsed one yet) make single figures noisy, so the
  // lowest of the first rounds is compared with the lowest of the last ones. A snapshot kept
  // per round would add about 7 MB between the two; a parser growing late, about 3 MB.
  std::size_t attempt = 1;
  for (; attempt <= 6; ++attempt) ASSERT_TRUE(disconnect_and_return(*sim, feed, attempt));
  constexpr std::size_t kRounds = 20;
  constexpr std::size_t kSample = 5;
  const auto usage = test::measure_rounds(kRounds, kSample, [&](std::size_t i) {
    const auto returned = disconnect_and_return(*sim, feed, attempt + i);
    EXPECT_TRUE(returned);
    return static_cast<bool>(returned);
  });
  ASSERT_TRUE(usage.completed);
  std::cout << "after " << kRounds << " disconnects: " << test::describe(usage, kSample) << std::endl;

  EXPECT_EQ(usage.after.open_fds, usage.before.open_fds);
  EXPECT_LT(usage.last_low, usage.first_low + 6 * 1024 * 1024);
}

TEST(WsFaults, AFloodOfJunkChangesNothingAndKeepsTheConnection) {
  auto sim = SimProcess::start({"--symbols", "50", "--rate", "0", "--seed", "5"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), WsClientOptions{100ms, 2000ms});
  ASSERT_TRUE(feed.wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == 50 && !a.ah_rows.empty(); },
      kWait));
  const test::AppCopy before = feed.snapshot();

  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(sim->command("flood 300"));
    // Paced, so the simulator's outbox for the client never overflows.
    ASSERT_TRUE(sim->command("set MARK" + std::to_string(i) + " 2.5"));
    const std::string mark = "MARK" + std::to_string(i);
    ASSERT_TRUE(feed.wait_until([&](const App& a) { return a.symbols.contains(mark); }, kWait));
  }

  test::AppCopy after = feed.snapshot();
  EXPECT_TRUE(after.connected);
  for (int i = 0; i < 10; ++i) after.symbols.erase("MARK" + std::to_string(i));
  EXPECT_EQ(after.symbols, before.symbols);
  EXPECT_EQ(after.ah_rows, before.ah_rows);
  EXPECT_EQ(sim->lines_starting_with("connection ").size(), 1u);
  EXPECT_TRUE(sim->lines_starting_with("closed").empty());
}

}  // namespace
}  // namespace tickerloom::feed
