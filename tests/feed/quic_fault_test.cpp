// The real QUIC feed task under faults: connections closed by the server again and again
// must not leak descriptors or memory, and a flood of junk streams changes nothing.

// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "feed/quic_client.hpp"
#include "support/feed_runner.hpp"
#include "support/process_usage.hpp"
#include "support/sim_process.hpp"
#include "support/test_certs.hpp"

namespace tickerloom::feed {
namespace quic_fault_test {

using namespace std::chrono_literals;
using test::FeedRunner;
using test::SimProcess;
using test::TrustedCertificates;

constexpr auto kWait = 10s;
constexpr std::size_t kSymbols = 2000;

class QuicFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs_ = new TrustedCertificates(); }  // children inherit the trust
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(certs_->ok) << "could not create the test certificates"; }

  static std::unique_ptr<SimProcess> serve(std::vector<std::string> extra) {
    std::vector<std::string> args{"--quic", "127.0.0.1:0", "--cert", certs_->good.cert,
                                  "--key", certs_->good.key};
    args.insert(args.end(), extra.begin(), extra.end());
    return SimProcess::start(args);
  }
  static std::unique_ptr<FeedRunner> feed(const SimProcess& sim) {
    const std::string url = "quic://127.0.0.1:" + std::to_string(sim.quic_port());
    return std::make_unique<FeedRunner>([url](std::shared_ptr<Shared> state) {
      return quic_consumer_loop(url, "", std::move(state),
                                QuicClientOptions{100ms, 2000ms, 5000ms});
    });
  }

  static inline TrustedCertificates* certs_ = nullptr;
};

// Closes the connection from the server and waits until the next one is authenticated and
// its snapshot applied. Attempts are counted from 1.
::testing::AssertionResult close_and_return(SimProcess& sim, FeedRunner& feed,
                                            std::size_t attempt) {
  if (!sim.command("close bye")) return ::testing::AssertionFailure() << "close refused";
  if (!sim.wait_for_lines("quic-auth ", attempt + 1, kWait)) {
    return ::testing::AssertionFailure() << "no reconnect after close " << attempt;
  }
  const std::string mark = "MARK" + std::to_string(attempt);
  if (!sim.command("set " + mark + " 1.5") ||
      !feed.wait_until([&](const App& a) { return a.connected && a.symbols.contains(mark); },
                       kWait)) {
    return ::testing::AssertionFailure() << "no data after reconnect " << attempt;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(QuicFaults, TwentyClosesInARowLeakNoDescriptorsOrMemory) {
  auto sim = serve({"--symbols", std::to_string(kSymbols), "--rate", "20", "--batch", "50",
                    "--seed", "11", "--ping-every", "0.5"});
  ASSERT_TRUE(sim);
  auto runner = feed(*sim);
  ASSERT_TRUE(runner->wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == kSymbols; }, kWait));

  // Heap figures are taken after each round; in-flight buffers (a snapshot text, a parser
  // growing to it on a thread that had not parsed one yet) make single figures noisy, so the
  // lowest of the first rounds is compared with the lowest of the last ones. A snapshot kept
  // per round would add about 7 MB between the two; a parser growing late, about 3 MB.
  std::size_t attempt = 1;
  for (; attempt <= 6; ++attempt) ASSERT_TRUE(close_and_return(*sim, *runner, attempt));
  constexpr std::size_t kRounds = 20;
  constexpr std::size_t kSample = 5;
  const auto usage = test::measure_rounds(kRounds, kSample, [&](std::size_t i) {
    const auto returned = close_and_return(*sim, *runner, attempt + i);
    EXPECT_TRUE(returned);
    return static_cast<bool>(returned);
  });
  ASSERT_TRUE(usage.completed);
  std::cout << "after " << kRounds << " QUIC closes: " << test::describe(usage, kSample) << std::endl;

  EXPECT_EQ(usage.after.open_fds, usage.before.open_fds);
  EXPECT_LT(usage.last_low, usage.first_low + 6 * 1024 * 1024);
}

TEST_F(QuicFaults, AFloodOfJunkStreamsChangesNothingAndKeepsTheConnection) {
  auto sim = serve({"--symbols", "50", "--rate", "0", "--seed", "5"});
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
