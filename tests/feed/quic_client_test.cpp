// The real QUIC feed task against tickerloom-sim's QUIC listener on loopback, with shortened
// timings and a throw-away CA trusted through SSL_CERT_FILE.
// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/quic_client.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "support/feed_runner.hpp"
#include "support/sim_process.hpp"
#include "support/cert_suite.hpp"

namespace tickerloom::feed {
namespace quic_client_test {

using namespace std::chrono_literals;
using test::FeedRunner;
using test::SimProcess;

// The first value is the delay before a retry and the second the wait for an answer. The 350 ms
// bound and the "within 1 s" text in the tests below follow from them.
constexpr QuicClientOptions kFast{std::chrono::milliseconds(400), std::chrono::milliseconds(1000),
                                  std::chrono::milliseconds(5000)};
constexpr auto kWait = 10s;  // generous: sanitizer builds on a busy machine are slow

// Gives the tests two ways to drive the client: task() wraps the endless reconnecting loop for a
// FeedRunner, and one_attempt() runs a single connection and returns the text that ended it.
class QuicClient : public test::TrustedCertificateSuite {
 protected:
  // A quiet simulator serving QUIC with the good certificate.
  static std::unique_ptr<SimProcess> serve(const std::vector<std::string>& extra = {}) {
    // With the rate at 0, new symbols come from the commands a test sends. The 20 symbols are the
    // count the tests wait for to know that the first rows have arrived.
    return serve_quic({"--symbols", "20", "--rate", "0", "--ping-every", "0", "--afterhours-every", "0", "--seed", "3"},
                      extra);
  }

  static FeedRunner::Task task(std::string url, std::string key = "",
                               QuicClientOptions options = kFast) {
    // The closure owns its URL and key, so it can run after the caller's temporaries are gone.
    // Both are passed on without being moved out, which leaves them intact for another call.
    return [url = std::move(url), key = std::move(key), options](std::shared_ptr<Shared> state) {
      return quic_consumer_loop(url, key, std::move(state), options);
    };
  }

  // Runs one attempt to its end and gives the error that ended it.
  static std::string one_attempt(const std::string& url, const std::string& key = "",
                                 QuicClientOptions options = kFast) {
    boost::asio::io_context io;
    auto shared = make_shared_state(50);
    auto done = boost::asio::co_spawn(
        boost::asio::make_strand(io),
        [&]() -> boost::asio::awaitable<std::string> {
          co_return (co_await quic_connect_and_consume(url, key, *shared, options)).message;
        },
        boost::asio::use_future);
    // Returns as soon as the attempt has ended and no work is left, so 10 s is only the upper
    // bound.
    io.run_for(10s);
    // Nothing runs the io_context any more at this point, so get() on an unfinished attempt would
    // block forever. The zero wait checks first.
    return done.wait_for(0s) == std::future_status::ready ? done.get() : "(still running)";
  }
};

bool has(const App& app, const char* sym) { return app.symbols.contains(sym); }

TEST_F(QuicClient, ConnectsOnlyAfterTheKeyIsAcceptedAndAppliesTheFeed) {
  auto sim = serve({"--api-key", "k3y"});
  ASSERT_TRUE(sim);

  FeedRunner wrong(task(quic_url(*sim), "nope"));
  // A second answer proves that the first refusal was fully handled and retried, so a client that
  // wrongly reported itself connected had time to show it.
  ASSERT_TRUE(sim->wait_for_lines("quic-auth ", 2, kWait));
  EXPECT_FALSE(wrong.connected()) << "connected before the key was accepted";
  // Has to come before the second feed starts, because that feed's own answer would be among these
  // lines.
  for (const auto& line : sim->lines_starting_with("quic-auth ")) {
    EXPECT_TRUE(line.text.ends_with(" rejected")) << line.text;
  }
  EXPECT_GE(sim->lines_starting_with("quic-tls ").size(), 2u) << "the handshakes did complete";

  FeedRunner right(task(quic_url(*sim), "k3y"));
  ASSERT_TRUE(right.wait_until([](const App& a) { return a.connected && a.symbols.size() == 20; },
                               kWait));
  ASSERT_TRUE(sim->command("set ZZQ 12.5"));
  EXPECT_TRUE(right.wait_until([](const App& a) { return has(a, "ZZQ"); }, kWait));
  EXPECT_FALSE(wrong.connected());
}

TEST_F(QuicClient, RejectedKeysRetryOncePerDelay) {
  auto sim = serve({"--api-key", "k3y"});
  ASSERT_TRUE(sim);
  FeedRunner feed(task(quic_url(*sim), "nope"));
  // Four answers give at least three gaps to measure.
  ASSERT_TRUE(sim->wait_for_lines("quic-auth ", 4, kWait));
  const auto answers = sim->lines_starting_with("quic-auth ");
  for (std::size_t i = 1; i < answers.size(); ++i) {
    const auto gap = answers[i].at - answers[i - 1].at;
    // 50 ms below the 400 ms delay, to allow for jitter in when the simulator's lines are noted.
    EXPECT_GE(gap, 350ms) << "attempt " << i << " came too early";
    EXPECT_LT(gap, 3000ms) << "attempt " << i << " came too late";  // delay plus a handshake
  }
  EXPECT_FALSE(feed.connected());
}

TEST_F(QuicClient, OddFramesAreSkippedWhileTheConnectionStays) {
  auto sim = serve();
  ASSERT_TRUE(sim);
  FeedRunner feed(task(quic_url(*sim)));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 20; },
                              kWait));
  ASSERT_TRUE(sim->command("frame max BIGA"));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return has(a, "BIGA"); }, kWait))
      << "the 2,000,000-byte frame did not apply";
  ASSERT_TRUE(sim->command("frame oversize BIGB"));
  ASSERT_TRUE(sim->command("frame short CUTC"));
  ASSERT_TRUE(sim->command("frame two ONED TWOE"));
  ASSERT_TRUE(sim->command("bad-utf8 text"));
  // Sent last, as proof that the connection still applies frames after all the odd ones.
  ASSERT_TRUE(sim->command("set LASTF 3.5"));
  // Streams are taken in the order their first bytes arrive, and the megabytes just sent can
  // overflow the socket's buffer, so a lost datagram may bring ONED's stream after LASTF's.
  EXPECT_TRUE(feed.wait_until([](const App& a) { return has(a, "LASTF") && has(a, "ONED"); }, kWait))
      << "the first frame of a two-frame stream did not apply";
  const test::AppCopy app = feed.snapshot();
  EXPECT_TRUE(app.connected);
  for (const char* skipped : {"BIGB", "CUTC", "TWOE", "UTF8X"}) EXPECT_FALSE(app.symbols.contains(skipped)) << skipped;
  // A quick reconnect would also leave connected true, so the simulator's count of connections is
  // what shows that the first one survived.
  EXPECT_EQ(sim->lines_starting_with("quic-connection ").size(), 1u) << "the connection was lost";
  // The attempt's figures reach the state for the feed overlay (at most twice a second).
  EXPECT_TRUE(feed.wait_until(
      [](const App& a) {
        // One stream for the first rows and one for each of the six commands above make 7.
        return a.feed.quic && a.feed.quic->streams.skipped_oversized == 1 &&
               a.feed.quic->streams.skipped_short == 1 && a.feed.quic->streams.received >= 7;
      },
      kWait));
  const test::AppCopy later = feed.snapshot();
  ASSERT_TRUE(later.feed.quic);
  EXPECT_GT(later.feed.quic->packets_sent, 0u);
  // The server sent megabytes while the client sent little more than acknowledgements, so more
  // packets must have come in than gone out.
  EXPECT_GT(later.feed.quic->packets_received, later.feed.quic->packets_sent);
  EXPECT_TRUE(later.feed.quic->smoothed_rtt);
  EXPECT_EQ(later.feed.quic->streams.skipped_reset, 0u);
  EXPECT_EQ(later.feed.quic->streams.given_up, 0u);
}

TEST_F(QuicClient, ServerCloseDisconnectsAtOnceAndReconnectsAfterTheDelay) {
  // A longer delay than kFast leaves a full second in which the disconnected state and its rows
  // can be observed before the client is back.
  constexpr QuicClientOptions slow_retry{std::chrono::milliseconds(1000),
                                         std::chrono::milliseconds(1000),
                                         std::chrono::milliseconds(5000)};
  auto sim = serve();
  ASSERT_TRUE(sim);
  FeedRunner feed(task(quic_url(*sim), "", slow_retry));
  // The snapshot comes on its own stream after the auth answer: wait for its rows too.
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 20; }, kWait));
  // Taken before the command is sent, so the gap measured from it cannot come out shorter than the
  // real delay.
  const auto closed_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(sim->command("close bye"));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return !a.connected; }, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 500ms) << "not disconnected at once";
  EXPECT_EQ(feed.snapshot().symbols.size(), 20u) << "rows lost while disconnected";

  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
  const auto reconnect = sim->lines_starting_with("quic-connection ");
  ASSERT_EQ(reconnect.size(), 2u);
  const auto gap = reconnect[1].at - closed_at;
  EXPECT_GE(gap, 900ms) << "reconnected before the retry delay";
  EXPECT_LT(gap, 3000ms) << "reconnected long after the retry delay";
}

TEST_F(QuicClient, AttemptsEndWithTheirErrorTexts) {
  auto sim = serve();
  ASSERT_TRUE(sim);
  struct Case {
    const char* mode;
    std::string error;
  };
  const Case cases[] = {
      {"reject", R"(authentication refused: {"status":"error","message":"invalid api key"})"},
      {"too-long", "no authentication answer: the server's line is longer than 4096 bytes"},
      {"no-newline", "no authentication answer: stream finished early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(sim->command(std::string("auth ") + c.mode));
    // The mode set by the command stays in force for later connections, which is why normal
    // answers are restored after both loops.
    EXPECT_EQ(one_attempt(quic_url(*sim)), c.error);
  }
  // Lines of exactly 4,096 bytes and lines ending in CR LF are accepted.
  for (const char* mode : {"max-line", "crlf"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(sim->command(std::string("auth ") + mode));
    // An accepted connection does not end by itself, so one_attempt() would sit out its 10 s here.
    // A running feed shows the success at once.
    FeedRunner feed(task(quic_url(*sim)));
    EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
  }
  ASSERT_TRUE(sim->command("auth normal"));

  EXPECT_EQ(one_attempt("quic://[::1]:" + std::to_string(sim->quic_port())),
            "cannot reach the IPv6 address ::1 from the IPv4 endpoint 0.0.0.0:0");
  EXPECT_EQ(one_attempt("quic://127.0.0.1"), "invalid URL: QUIC URL must include port: 127.0.0.1");

  // Comes last because the stall is not lifted again in this test.
  ASSERT_TRUE(sim->command("stall on"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(one_attempt(quic_url(*sim)),
            "no answer from 127.0.0.1:" + std::to_string(sim->quic_port()) + " within 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(QuicClient, OnlyTrustedCurrentCertificatesForTheNameConnect) {
  struct Case {
    const char* name;
    const test::CertFiles* files;
    const char* host;
    bool connects;
  };
  const Case cases[] = {
      {"good by address", &certs_->good, "127.0.0.1", true},
      {"good by name", &certs_->good, "localhost", true},
      {"wrong name", &certs_->wrong_name, "localhost", false},
      {"expired", &certs_->expired, "127.0.0.1", false},
      {"untrusted CA", &certs_->untrusted, "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The certificate is fixed when the simulator starts, so each case needs its own process.
    auto sim = SimProcess::start({"--quic", "127.0.0.1:0", "--cert", c.files->cert, "--key",
                                  c.files->key, "--symbols", "5", "--rate", "0"});
    ASSERT_TRUE(sim);
    if (c.connects) {
      FeedRunner feed(task(quic_url(*sim, c.host)));
      EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
    } else {
      // The exact words are feed_failure_test's; here: the certificate check said no.
      const std::string error = one_attempt(quic_url(*sim, c.host));
      EXPECT_NE(error.find("certificate"), std::string::npos) << error;
      // The simulator saw no sign-in at all: the client must drop a server with a bad certificate
      // before sending its key.
      EXPECT_TRUE(sim->lines_starting_with("quic-auth ").empty());
    }
  }
}

}  // namespace
}  // namespace tickerloom::feed
