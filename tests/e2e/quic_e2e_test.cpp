// The real client in tmux against the simulator's QUIC listener: status only after the key is
// accepted, retries every five seconds, frames at and over the size limit, cut-short streams,
// a closed connection coming back, and which certificates connect. The client trusts a
// throw-away CA through SSL_CERT_FILE.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"
#include "support/cert_suite.hpp"

namespace e2e {
namespace quic_e2e_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tickerloom::test::CertFiles;
using tickerloom::test::SimProcess;
using tickerloom::test::TestCertificates;

class QuicE2E : public tickerloom::test::CertificateSuite<TestCertificates> {
 protected:
  // A quiet simulator with 20 symbols serving QUIC with files.
  static std::unique_ptr<SimProcess> serve(const CertFiles& files,
                                           std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--quic", "127.0.0.1:0", "--cert", files.cert, "--key",
                                  files.key, "--symbols", "20", "--seed", "7", "--rate", "0",
                                  "--ping-every", "0", "--afterhours-every", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return SimProcess::start(args);
  }

  // The client in a 120x30 pane over QUIC to host, trusting the test CA.
  static std::unique_ptr<TmuxSession> start_quic_client(const SimProcess& sim, const std::string& host = "127.0.0.1",
                                                        const std::string& extra = "") {
    const std::string command = "env SSL_CERT_FILE=" + shell_quote(certs_->ca_file) + " " +
                                TICKERLOOM_BIN + " --protocol quic --quic-url quic://" + host +
                                ":" + std::to_string(sim.quic_port()) + extra;
    return std::make_unique<TmuxSession>(command, 120, 30);
  }
};

TEST_F(QuicE2E, ConnectedOnlyAfterTheKeyIsAcceptedAndRejectedKeysRetryEveryFiveSeconds) {
  auto sim = serve(certs_->good, {"--api-key", "k3y"});
  ASSERT_TRUE(sim);

  auto wrong = start_quic_client(*sim, "127.0.0.1", " --api-key nope");
  ASSERT_TRUE(sim->wait_for_lines("quic-auth ", 1, 5s));
  EXPECT_EQ(sim->lines_starting_with("quic-auth ")[0].text, "quic-auth 1 rejected");
  EXPECT_EQ(sim->lines_starting_with("quic-tls ").size(), 1u) << "the handshake did complete";

  auto right = start_quic_client(*sim, "127.0.0.1", " --api-key k3y");
  ASSERT_TRUE(right->wait_for_text(kConnected, 5s)) << right->capture();
  ASSERT_TRUE(right->wait_for_text("20 symbols", 3s)) << right->capture();
  ASSERT_TRUE(sim->command("set ZZQX 123.45"));
  right->send_keys({"/"});
  right->send_text("ZZQX");
  right->send_keys({"Enter"});
  EXPECT_TRUE(right->wait_for_text("ZZQX     123.45", 3s)) << right->capture();

  // The rejected client stays down and tries again about every five seconds.
  ASSERT_TRUE(sim->wait_for_lines("quic-auth ", 3, 8s));
  std::vector<tickerloom::test::SimLine> retries;
  for (const auto& line : sim->lines_starting_with("quic-auth ")) {
    if (line.text.ends_with(" rejected")) retries.push_back(line);
  }
  ASSERT_GE(retries.size(), 2u);
  const long long gap = ms_between(retries[0], retries[1]);
  EXPECT_GE(gap, 4800);
  EXPECT_LE(gap, 6500);
  const std::string screen = wrong->capture();
  EXPECT_NE(screen.find(kDisconnected), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 symbols"), std::string::npos) << screen;
  // The freshness texts follow the QUIC cycle too: a countdown while waiting, never an age
  // without a message; an age on the connected client.
  EXPECT_TRUE(wrong->wait_for_text(" retry in ", 2s)) << wrong->capture();
  EXPECT_EQ(wrong->capture().find("last msg"), std::string::npos) << wrong->capture();
  EXPECT_TRUE(right->wait_for_text(" last msg ", 1s)) << right->capture();
  quit(*wrong);
  quit(*right);
}

TEST_F(QuicE2E, FramesAtTheLimitApplyBadStreamsAreSkippedAndACloseIsFollowedByAReconnect) {
  auto sim = serve(certs_->good);
  ASSERT_TRUE(sim);
  auto s = start_quic_client(*sim);
  ASSERT_TRUE(s->wait_for_text("20 symbols", 5s)) << s->capture();
  ASSERT_TRUE(s->wait_for_text(kConnected, 1s)) << s->capture();

  // Applied: the 2,000,000-byte frame and the first frame of a stream holding two. Skipped:
  // a frame announcing 2,000,001 bytes, a stream cut short, the second frame.
  ASSERT_TRUE(sim->command("frame max BIGA"));
  ASSERT_TRUE(sim->command("frame oversize BIGB"));
  ASSERT_TRUE(sim->command("frame short CUTC"));
  ASSERT_TRUE(sim->command("frame two ONED TWOE"));
  ASSERT_TRUE(sim->command("set LASTF 3.5"));
  ASSERT_TRUE(s->wait_for_text("23 symbols", 5s)) << s->capture();
  s->send_keys({"/"});
  s->send_text("BIGA");
  s->send_keys({"Enter"});
  ASSERT_TRUE(s->wait_for_text(" BIGA ", 3s)) << s->capture();
  EXPECT_NE(s->capture().find(kConnected), std::string::npos) << s->capture();
  EXPECT_EQ(sim->lines_starting_with("quic-connection ").size(), 1u);

  // The server closes the connection: down at once, back about five seconds later.
  ASSERT_TRUE(sim->command("close bye"));
  const auto closed = Clock::now();
  ASSERT_TRUE(s->wait_for_text(kDisconnected, 500ms)) << s->capture();
  EXPECT_NE(s->capture().find("23 symbols"), std::string::npos) << "rows lost on disconnect";
  ASSERT_TRUE(sim->wait_for_lines("quic-connection ", 2, 8s));
  const auto back = sim->lines_starting_with("quic-connection ")[1].at - closed;
  EXPECT_GE(back, 4800ms);
  EXPECT_LE(back, 6500ms);
  EXPECT_TRUE(s->wait_for_text(kConnected, 3s)) << s->capture();
  quit(*s);
}

TEST_F(QuicE2E, OnlyTrustedCurrentCertificatesForTheServerNameConnect) {
  struct Case {
    const char* name;
    const CertFiles* files;
    const char* host;
    bool connects;
  };
  const Case cases[] = {
      {"good, by address", &certs_->good, "127.0.0.1", true},
      {"good, by name", &certs_->good, "localhost", true},
      {"untrusted CA", &certs_->untrusted, "127.0.0.1", false},
      {"wrong name", &certs_->wrong_name, "localhost", false},
      {"expired", &certs_->expired, "127.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = serve(*c.files);
    ASSERT_TRUE(sim);
    auto s = start_quic_client(*sim, c.host);
    if (c.connects) {
      EXPECT_TRUE(s->wait_for_text(kConnected, 5s)) << s->capture();
      EXPECT_TRUE(s->wait_for_text("20 symbols", 3s)) << s->capture();
    } else {
      ASSERT_TRUE(sim->wait_for_lines("quic-connection 1 ", 1, 5s));
      EXPECT_FALSE(s->wait_for_text(kConnected, 1500ms)) << s->capture();
      EXPECT_NE(s->capture().find(kDisconnected), std::string::npos) << s->capture();
      EXPECT_TRUE(sim->lines_starting_with("quic-tls ").empty()) << "the handshake completed";
    }
    quit(*s);
  }
}

}  // namespace
}  // namespace e2e
