// The real QUIC feed task under faults: connections closed by the server again and again
// must not leak descriptors or memory, and a flood of junk streams changes nothing.

// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "feed/quic_client.hpp"
#include "support/feed_runner.hpp"
#include "support/leak_rounds.hpp"
#include "support/sim_process.hpp"
#include "support/cert_suite.hpp"

namespace tickerloom::feed {
namespace quic_fault_test {

using namespace std::chrono_literals;
using test::FeedRunner;
using test::SimProcess;

constexpr auto kWait = 10s;
constexpr std::size_t kSymbols = 2000;

class QuicFaults : public test::TrustedCertificateSuite {
 protected:
  static std::unique_ptr<FeedRunner> feed(const SimProcess& sim) {
    const std::string url = quic_url(sim);
    return std::make_unique<FeedRunner>([url](std::shared_ptr<Shared> state) {
      return quic_consumer_loop(url, "", std::move(state),
                                QuicClientOptions{100ms, 2000ms, 5000ms});
    });
  }

};

// Closes the connection from the server and waits until the next one is authenticated and
// its snapshot applied. Attempts are counted from 1.
::testing::AssertionResult close_and_return(SimProcess& sim, FeedRunner& feed,
                                            std::size_t attempt) {
  if (!sim.command("close bye")) return ::testing::AssertionFailure() << "close refused";
  if (!sim.wait_for_lines("quic-auth ", attempt + 1, kWait)) {
    return ::testing::AssertionFailure() << "no reconnect after close " << attempt;
  }
  return test::data_arrives(sim, feed, attempt);
}

TEST_F(QuicFaults, TwentyClosesInARowLeakNoDescriptorsOrMemory) {
  auto sim = serve_quic({"--symbols", std::to_string(kSymbols), "--rate", "20", "--batch", "50", "--seed", "11",
                         "--ping-every", "0.5"});
  ASSERT_TRUE(sim);
  auto runner = feed(*sim);
  ASSERT_TRUE(runner->wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == kSymbols; }, kWait));
  test::expect_rounds_leak_nothing(
      "QUIC closes", [&](std::size_t attempt) { return close_and_return(*sim, *runner, attempt); });
}

TEST_F(QuicFaults, AFloodOfJunkStreamsChangesNothingAndKeepsTheConnection) {
  auto sim = serve_quic({"--symbols", "50", "--rate", "0", "--seed", "5"});
  ASSERT_TRUE(sim);
  auto runner = feed(*sim);
  ASSERT_TRUE(runner->wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == 50 && !a.ah_rows.empty(); },
      kWait));
  const test::AppCopy before = runner->snapshot();

  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(sim->command("flood 200"));
    const std::string mark = "MARK" + std::to_string(i);
    ASSERT_TRUE(sim->command("set " + mark + " 2.5"));
    ASSERT_TRUE(runner->wait_until([&](const App& a) { return a.symbols.contains(mark); }, kWait));
  }

  test::AppCopy after = runner->snapshot();
  EXPECT_TRUE(after.connected);
  for (int i = 0; i < 5; ++i) after.symbols.erase("MARK" + std::to_string(i));
  EXPECT_EQ(after.symbols, before.symbols);
  EXPECT_EQ(after.ah_rows, before.ah_rows);
  EXPECT_EQ(sim->lines_starting_with("quic-connection ").size(), 1u);
}

}  // namespace
}  // namespace tickerloom::feed
