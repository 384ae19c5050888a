// wss against tickerloom-sim with a throw-away CA trusted through SSL_CERT_FILE.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "feed/ws_client.hpp"
#include "support/feed_runner.hpp"
#include "support/sim_process.hpp"
#include "support/cert_suite.hpp"

namespace tickerloom::feed {
namespace ws_tls_test {

using namespace std::chrono_literals;
using test::CertFiles;
using test::FeedRunner;
using test::SimProcess;

// The stall test's lower bound of 450 ms rests on the 500 ms here, so change the two together.
// Both values are short so that a case sees three failed attempts, or two closed connections,
// within its 5 s wait.
constexpr WsClientOptions kFast{std::chrono::milliseconds(200), std::chrono::milliseconds(500)};

class WsTls : public test::TrustedCertificateSuite {
 protected:
  // Each call starts a new server, so the log lines a test reads come from its own connections.
  // The result can be empty when the start fails, so callers assert it before using it. Extra
  // arguments go after the fixed ones.
  static std::unique_ptr<SimProcess> serve(const CertFiles& files,
                                           std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--cert", files.cert, "--key", files.key, "--symbols", "8",
                                  "--rate", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return SimProcess::start(args);
  }

  static std::string url(const std::string& host, const SimProcess& sim) {
    return "wss://" + host + ":" + std::to_string(sim.port()) + "/api/ws/scanner";
  }
};

TEST_F(WsTls, AGoodCertificateConnectsByAddressAndByName) {
  struct Case {
    const char* host;
    const char* sni;  // what the server saw: SNI only for names, never for IP literals
  };
  for (const Case c : {Case{"127.0.0.1", "sni=-"}, Case{"localhost", "sni=localhost"}}) {
    SCOPED_TRACE(c.host);
    auto sim = serve(certs_->good);
    ASSERT_TRUE(sim);
    FeedRunner feed(url(c.host, *sim), kFast);
    EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                                5s));
    const auto tls = sim->lines_starting_with("tls ");
    ASSERT_FALSE(tls.empty());
    // Compares the end of the line, so this holds only while sni is the last field the simulator
    // prints.
    EXPECT_TRUE(tls[0].text.ends_with(c.sni)) << tls[0].text;
  }
}

TEST_F(WsTls, BadCertificatesNeverConnect) {
  struct Case {
    const char* name;
    // A reference into certs_, which outlives the table because it is deleted only after the last
    // test of the suite.
    const CertFiles& files;
    const char* host;
  };
  const Case cases[] = {
      {"untrusted CA", certs_->untrusted, "localhost"},
      {"untrusted CA by address", certs_->untrusted, "127.0.0.1"},
      {"wrong host name", certs_->wrong_name, "localhost"},
      {"wrong address", certs_->wrong_name, "127.0.0.1"},
      {"expired", certs_->expired, "localhost"},
      {"address only as a DNS name", certs_->ip_as_dns, "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = serve(c.files);
    ASSERT_TRUE(sim);
    FeedRunner feed(url(c.host, *sim), kFast);
    // Several attempts, each refused by the client's certificate check.
    ASSERT_TRUE(sim->wait_for_lines("tls-failed ", 3, 5s));
    EXPECT_FALSE(feed.connected());
    EXPECT_TRUE(sim->lines_starting_with("upgraded").empty());
    // The blank in "tls " matters: "tls-failed " lines begin with "tls-" and so are not counted as
    // completed handshakes.
    EXPECT_TRUE(sim->lines_starting_with("tls ").empty());
  }
}

TEST_F(WsTls, StalledTlsHandshakeEndsAfterTheTimeoutAndIsRetried) {
  auto sim = serve(certs_->good, {"--stall"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url("127.0.0.1", *sim), kFast);
  // The second closed line proves the retry: the client gave up once, connected again and gave up
  // again.
  ASSERT_TRUE(sim->wait_for_lines("closed ", 2, 5s));
  EXPECT_FALSE(feed.connected());
  const auto opened = sim->lines_starting_with("connection ");
  const auto closed = sim->lines_starting_with("closed ");
  // Time from the first connection being opened to its being closed, both taken from the
  // simulator's log. With the 500 ms of kFast it should fall between 450 ms and 2 s, the upper
  // bound leaving room for a slow machine.
  const auto held = closed[0].at - opened[0].at;
  EXPECT_GE(held, 450ms);
  EXPECT_LT(held, 2s);
}

}  // namespace
}  // namespace tickerloom::feed
