// The real feed task under faults: forced disconnects in a row must not leak descriptors or
// memory, and a flood of junk frames must change nothing and keep the connection.
#include "feed/ws_client.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/feed_runner.hpp"
#include "support/leak_rounds.hpp"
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
  return test::data_arrives(sim, feed, attempt);
}

TEST(WsFaults, TwentyDisconnectsInARowLeakNoDescriptorsOrMemory) {
  auto sim = SimProcess::start({"--symbols", std::to_string(kSymbols), "--rate", "20",
                                "--batch", "50", "--seed", "11", "--ping-every", "0.5"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), WsClientOptions{100ms, 2000ms});
  ASSERT_TRUE(feed.wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == kSymbols; }, kWait));
  test::expect_rounds_leak_nothing(
      "disconnects", [&](std::size_t attempt) { return disconnect_and_return(*sim, feed, attempt); });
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
