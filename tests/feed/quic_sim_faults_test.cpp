// The real QUIC feed task against tickerloom-sim's QUIC listener on loopback: what the
// simulator's auth answers and malformed streams do to a live client.

// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "feed/quic_client.hpp"
#include "support/app_rows.hpp"
#include "support/sim_process.hpp"
#include "support/cert_suite.hpp"

namespace tickerloom::feed {
namespace quic_sim_faults_test {

using namespace std::chrono_literals;
using test::SimProcess;

constexpr QuicClientOptions kFast{std::chrono::milliseconds(300), std::chrono::milliseconds(2000),
                                  std::chrono::milliseconds(5000)};
constexpr auto kWait = 10s;

// quic_consumer_loop on its own two-thread io_context, with a state to inspect.
class QuicFeed {
 public:
  QuicFeed(std::string url, std::string api_key) : shared_(make_shared_state(50)), io_(2) {
    boost::asio::co_spawn(io_, quic_consumer_loop(std::move(url), std::move(api_key), shared_, kFast),
                          boost::asio::detached);
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~QuicFeed() {
    io_.stop();
    for (auto& t : threads_) t.join();
  }
  QuicFeed(const QuicFeed&) = delete;
  QuicFeed& operator=(const QuicFeed&) = delete;

  bool wait_until(const std::function<bool(const App&)>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      {
        std::lock_guard lock(shared_->m);
        if (done(shared_->app)) return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
  }
  test::AppCopy snapshot() {
    std::lock_guard lock(shared_->m);
    return test::copy_of(shared_->app);
  }

 private:
  std::shared_ptr<Shared> shared_;
  boost::asio::io_context io_;
  std::vector<std::thread> threads_;
};

class QuicSimFaults : public test::TrustedCertificateSuite {
 protected:
  static std::unique_ptr<SimProcess> serve(const std::vector<std::string>& extra = {}) {
    return serve_quic({"--symbols", "8", "--rate", "0"}, extra);
  }
};

TEST_F(QuicSimFaults, TheKeyDecidesAndOnlyAnAcceptedClientIsFed) {
  auto sim = serve({"--api-key", R"(k"y +%)"});
  ASSERT_TRUE(sim);
  {
    QuicFeed wrong(quic_url(*sim), "other");
    EXPECT_TRUE(sim->wait_for_lines("quic-auth ", 2, kWait)) << "no retry after the rejection";
    EXPECT_TRUE(wrong.snapshot().symbols.empty());
    EXPECT_FALSE(wrong.snapshot().connected);
  }
  for (const auto& line : sim->lines_starting_with("quic-auth ")) {
    EXPECT_TRUE(line.text.ends_with(" rejected")) << line.text;
  }
  QuicFeed right(quic_url(*sim), R"(k"y +%)");
  EXPECT_TRUE(right.wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == 8 && !a.ah_rows.empty(); },
      kWait));
  // The simulator may print its line after the rows reached the client, and the wrong
  // client's last attempt may still be answered after this one.
  EXPECT_TRUE(sim->wait_for_line("quic-auth ", " accepted", kWait));
  const auto auths = sim->lines_starting_with("quic-auth ");
  EXPECT_EQ(std::count_if(auths.begin(), auths.end(),
                          [](const auto& l) { return l.text.ends_with(" accepted"); }),
            1);
}

TEST_F(QuicSimFaults, AuthAnswersTheClientMustRefuseNeverFeedIt) {
  const struct {
    const char* mode;
    bool fed;
  } cases[] = {
      {"reject", false},   {"no-newline", false}, {"too-long", false},
      {"max-line", true},  {"crlf", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto sim = serve();
    ASSERT_TRUE(sim);
    ASSERT_TRUE(sim->command(std::string("auth ") + c.mode));
    QuicFeed feed(quic_url(*sim), "");
    if (c.fed) {
      EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                                  kWait));
    } else {
      // The client ends its attempt and comes back after the retry delay.
      EXPECT_TRUE(sim->wait_for_lines("quic-auth ", 2, kWait));
      EXPECT_FALSE(feed.snapshot().connected);
      EXPECT_TRUE(feed.snapshot().symbols.empty());
    }
  }
}

TEST_F(QuicSimFaults, MalformedStreamsAreSkippedAndTheConnectionStays) {
  auto sim = serve();
  ASSERT_TRUE(sim);
  QuicFeed feed(quic_url(*sim), "");
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                              kWait));

  for (const char* command : {"frame max MAXED", "frame oversize BIG", "frame short CUT",
                              "frame two ONE TWO", "bad-utf8 text", "text", "set LAST 5"}) {
    ASSERT_TRUE(sim->command(command)) << command;
  }
  EXPECT_TRUE(feed.wait_until(
      [](const App& a) { return a.symbols.contains("LAST") && a.symbols.contains("MAXED") && a.symbols.contains("ONE"); },
      kWait))
      << "a 2,000,000-byte message and the first frame of a two-frame stream are read";
  const test::AppCopy app = feed.snapshot();
  EXPECT_TRUE(app.connected);
  EXPECT_TRUE(app.symbols.contains("MAXED")) << "a 2,000,000-byte message is read";
  EXPECT_FALSE(app.symbols.contains("BIG")) << "2,000,001 bytes are skipped";
  EXPECT_FALSE(app.symbols.contains("CUT"));
  EXPECT_TRUE(app.symbols.contains("ONE"));
  EXPECT_FALSE(app.symbols.contains("TWO")) << "one message per stream";
  EXPECT_FALSE(app.symbols.contains("UTF8X"));
  EXPECT_EQ(sim->lines_starting_with("quic-connection ").size(), 1u);
}

TEST_F(QuicSimFaults, BurstsOfLargestFramesSentRoundRobinAreAllApplied) {
  // Each stream's bytes interleaved with every other's: the stream whose turn it is must get
  // its last bytes while the others wait, whole, beside it. 36 is more than the client lets
  // the server open at once, so the stream limit has to be raised as streams are released.
  auto sim = serve();
  ASSERT_TRUE(sim);
  QuicFeed feed(quic_url(*sim), "");
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                              kWait));
  ASSERT_TRUE(sim->command("quic-order round-robin"));
  ASSERT_TRUE(sim->command("burst 36 RR"));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.symbols.size() == 8 + 36; }, 60s))
      << feed.snapshot().symbols.size() - 8 << " of 36 frames applied";
  EXPECT_TRUE(feed.snapshot().connected);
  EXPECT_EQ(sim->lines_starting_with("quic-connection ").size(), 1u);
}

TEST_F(QuicSimFaults, MessagesApplyInTheOrderTheServerOpenedTheirStreams) {
  auto sim = serve();
  ASSERT_TRUE(sim);
  QuicFeed feed(quic_url(*sim), "");
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                              kWait));
  // GONE is in the client's state but not in the market, so the next snapshot removes it.
  ASSERT_TRUE(sim->command(R"(text {"type":"update","symbols":[{"sym":"GONE","last":1,"vol":1,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})"));
  ASSERT_TRUE(sim->command("set ORD 1.00"));
  ASSERT_TRUE(feed.wait_until(
      [](const App& a) { return a.symbols.contains("GONE") && a.symbols.contains("ORD"); }, kWait));

  // A snapshot holding ORD at 1.00, then an update to 2.00; the update's bytes go out first.
  ASSERT_TRUE(sim->command("quic-order newest-first"));
  ASSERT_TRUE(sim->command("quic-hold on"));
  ASSERT_TRUE(sim->command("snapshot"));
  ASSERT_TRUE(sim->command("set ORD 2.00"));
  ASSERT_TRUE(sim->command("quic-hold off"));
  EXPECT_TRUE(feed.wait_until(
      [](const App& a) {
        return !a.symbols.contains("GONE") && a.symbols.contains("ORD") && a.symbols.find("ORD")->last == 2.0;
      },
      kWait))
      << "ORD is at " << feed.snapshot().symbols.at("ORD").last << ", GONE "
      << (feed.snapshot().symbols.contains("GONE") ? "still there" : "gone");
}

TEST_F(QuicSimFaults, ServerCloseDisconnectsAndTheClientComesBack) {
  auto sim = serve();
  ASSERT_TRUE(sim);
  QuicFeed feed(quic_url(*sim), "");
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
  ASSERT_TRUE(sim->command("close bye"));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return !a.connected; }, kWait));
  EXPECT_TRUE(feed.snapshot().symbols.size() == 8) << "rows stay";
  EXPECT_TRUE(sim->wait_for_lines("quic-auth ", 2, kWait));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
}

TEST_F(QuicSimFaults, StalledServerNeverConnectsUntilItAnswersAgain) {
  auto sim = serve({"--stall"});
  ASSERT_TRUE(sim);
  QuicFeed feed(quic_url(*sim), "");
  // Each attempt ends by the handshake time-out and the next one is seen again.
  EXPECT_TRUE(sim->wait_for_lines("quic-stalled from ", 2, kWait));
  EXPECT_FALSE(feed.snapshot().connected);
  EXPECT_TRUE(sim->lines_starting_with("quic-connection ").empty());
  ASSERT_TRUE(sim->command("stall off"));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                              kWait));
}

}  // namespace
}  // namespace tickerloom::feed
