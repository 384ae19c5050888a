// Why a feed connection failed, in the words the feed overlay shows: every failure produced
// for real, over WebSocket and QUIC, against the simulator or a small local server, with the
// exact text it ends the attempt with, and none of them holding the API key.
// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/feed_failure.hpp"

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include "feed/quic_client.hpp"
#include "feed/ws_client.hpp"
#include "feed/ws_url.hpp"
#include "support/deaf_ws_server.hpp"
#include "support/free_port.hpp"
#include "support/one_attempt.hpp"
#include "support/sim_process.hpp"
#include "support/test_certs.hpp"

namespace tickerloom::feed {
namespace feed_failure_test {

using namespace std::chrono_literals;
using test::CertFiles;
using test::SimProcess;

// The close reasons in the cases below spell this key out, so they must change together with it.
constexpr const char* kKey = "SECRETKEY123";
// Short limits, so that the cases that wait do not wait long.
constexpr WsClientOptions kWs{200ms, 500ms, 1000ms};
// The second and third limits of both sets return in the expected texts: for WebSocket 500ms as
// "within 0.5 s" and 1000ms as "for 1 s", here 1000ms as "within 1 s" and 2000ms as "for 2 s".
constexpr QuicClientOptions kQuic{200ms, 1000ms, 2000ms};

// Chooses between ws_read_feed and quic_read_feed, and with it how the key travels: in the URL or
// as an argument of its own.
enum class Via { ws, quic };
// With none no server is started, so such a case can use no placeholder but {free}.
enum class Server { none, sim, deaf };

// One failure: what serves, how the client connects, what happens once it is connected, and
// the text the attempt must end with. {port}, {quic}, {free}, {deaf} and {expired} stand for
// the simulator's TCP and UDP ports, a port nobody listens on, the deaf server's port and
// the day the expired certificate ran out.
struct Case {
  const char* name;
  Via via;
  Server server;
  // Appended after the arguments of the quiet market.
  std::vector<std::string> sim_args;  // beyond a quiet market
  const CertFiles* cert;              // served over wss and QUIC; QUIC takes the good one if null
  std::string url;                    // the api_key parameter is added for WebSocket
  const char* once_connected;         // a simulator command ("reset" for the deaf server), or null
  // May hold placeholders too; they are filled in once the ports are known.
  std::string expected;
};

// The search goes on behind the inserted text, so a replacement that itself contains what is not
// replaced again. what must not be empty, or it would be found at every position.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Makes the certificates once for all tests of the suite and plays single cases against them. A
// test is a table of cases handed one by one to run, which starts the server, fills in the ports,
// makes one connection attempt and compares the text it ended with.
class FeedFailures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The expired certificate ran out a day before it was made; midnight may pass meanwhile.
    expired_before_ = test::day_before(std::time(nullptr));
    certs_ = new test::TrustedCertificates();  // this process and the simulators trust its CA
    expired_after_ = test::day_before(std::time(nullptr));
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the cases can use certs_ without
  // checking it.
  void SetUp() override { ASSERT_TRUE(certs_->ok) << "could not create the test certificates"; }

  // Runs one case's attempt to its end and checks its text.
  static void run(const Case& c) {
    // A failed ASSERT below returns from this function only, so the caller's loop goes on to the
    // next case; the trace tells which case failed.
    SCOPED_TRACE(c.name);
    // Declared before the attempt so that they are destroyed after it: the server outlives the
    // client that talks to it.
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<test::DeafWsServer> deaf;
    if (c.server == Server::sim) {
      std::vector<std::string> args = test::kQuietMarket;
      args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
      const CertFiles* cert = c.cert ? c.cert : c.via == Via::quic ? &certs_->good : nullptr;
      if (cert) args.insert(args.end(), {"--cert", cert->cert, "--key", cert->key});
      // Port 0 lets the system pick a free port; quic_port() reports it afterwards.
      if (c.via == Via::quic) args.insert(args.end(), {"--quic", "127.0.0.1:0"});
      sim = SimProcess::start(args);
      ASSERT_TRUE(sim);
    } else if (c.server == Server::deaf) {
      deaf = std::make_unique<test::DeafWsServer>();
      ASSERT_NE(deaf->port(), 0);
    }
    // Drawn once per case, so that the URL and the expected text name the same port.
    const std::string free_port = std::to_string(test::free_tcp_port());
    // Serves both the URL and the expected text. The day is a parameter because the expected text
    // is filled in twice, once for each possible day.
    const auto fill = [&](std::string text, const std::string& expired) {
      if (sim) text = replaced(text, "{port}", std::to_string(sim->port()));
      if (sim) text = replaced(text, "{quic}", std::to_string(sim->quic_port()));
      if (deaf) text = replaced(text, "{deaf}", std::to_string(deaf->port()));
      text = replaced(text, "{free}", free_port);
      return replaced(text, "{expired}", expired);
    };

    std::string url = fill(c.url, "");
    // Over WebSocket the key becomes part of the URL, so a text that quoted the URL would give it
    // away.
    if (c.via == Via::ws) url = ws_connection_url(url, std::string(kKey));
    // The lambda captures url and key by reference, so both are declared before the attempt and
    // outlive it.
    const std::string key = kKey;
    test::OneAttempt attempt([&](const FeedHandlers& feed) {
      return c.via == Via::ws ? ws_read_feed(url, kWs, feed) : quic_read_feed(url, key, kQuic, feed);
    });
    if (c.once_connected) {
      // The command must wait for the connection: sent earlier, it would hit the handshake and end
      // the attempt with another text. On failure the message shows the text of an attempt that
      // has already ended, or "(running)".
      ASSERT_TRUE(attempt.wait_connected(10s)) << attempt.wait_end(0ms).value_or("(running)");
      if (deaf) {
        ASSERT_EQ(std::string(c.once_connected), "reset");  // all the deaf server can do
        deaf->reset_connections();
      } else {
        ASSERT_TRUE(sim->command(c.once_connected));
      }
    }
    // Far above the longest limit in kWs and kQuic, 2000ms, so running into it means that the
    // attempt hangs.
    const auto text = attempt.wait_end(15s);
    ASSERT_TRUE(text) << "the attempt did not end";
    // Without {expired} in the text the two alternatives are equal, and the match is exact.
    EXPECT_THAT(*text, ::testing::AnyOf(fill(c.expected, expired_after_),
                                        fill(c.expected, expired_before_)));
    // Checked even when the text above did not match, so that a wrong text holding the key is
    // reported as a leak as well.
    EXPECT_EQ(text->find(kKey), std::string::npos) << *text;
  }

  // A pointer, so that the certificates are made when the suite starts and not while the program
  // loads.
  static inline test::TrustedCertificates* certs_ = nullptr;
  static inline std::string expired_before_;
  static inline std::string expired_after_;
};

// Covers attempts that fail before the feed is connected, so no case has a command to send.
TEST_F(FeedFailures, WebSocketRefusalsAddressesAndUrls) {
  const std::string feed = "ws://127.0.0.1:{port}/api/ws/scanner";
  // 401 and 403 both blame the key, 404 points at the path, and 503 shows the status with its
  // reason phrase. A wrong scheme and port 70000, above the highest port 65535, are faults of the
  // URL itself and need no server. With --stall the client waits out its 500ms, for the upgrade on
  // ws and for the TLS handshake on wss, and both read "within 0.5 s".
  const Case cases[] = {
      {"key refused", Via::ws, Server::sim, {"--api-key", "OTHERKEY"}, nullptr, feed, nullptr,
       "the server refused the API key (HTTP 401)"},
      {"forbidden", Via::ws, Server::sim, {"--refuse", "403"}, nullptr, feed, nullptr,
       "the server refused the API key (HTTP 403)"},
      {"wrong path", Via::ws, Server::sim, {"--refuse", "404"}, nullptr, feed, nullptr,
       "HTTP 404 from the server: is the URL path right?"},
      {"other status", Via::ws, Server::sim, {"--refuse", "503"}, nullptr, feed, nullptr,
       "HTTP 503 from the server (Service Unavailable)"},
      {"wrong scheme", Via::ws, Server::none, {}, nullptr, "http://127.0.0.1:{free}/api/ws/scanner",
       nullptr, "unsupported URL scheme \"http\" (use ws:// or wss://)"},
      {"port out of range", Via::ws, Server::none, {}, nullptr, "ws://127.0.0.1:70000/", nullptr,
       "invalid URL: invalid port \"70000\""},
      {"nothing listens", Via::ws, Server::none, {}, nullptr, "ws://127.0.0.1:{free}/api/ws/scanner",
       nullptr, "connection refused by 127.0.0.1:{free}"},
      {"name that does not resolve", Via::ws, Server::none, {}, nullptr,
       "ws://feed.invalid:8765/api/ws/scanner", nullptr, "feed.invalid does not resolve"},
      {"upgrade unanswered", Via::ws, Server::sim, {"--stall"}, nullptr, feed, nullptr,
       "no answer from 127.0.0.1:{port} within 0.5 s"},
      {"ws:// to a wss server", Via::ws, Server::sim, {}, &certs_->good, feed, nullptr,
       "the server dropped the connection before answering the upgrade"},
      {"wss:// to a ws server", Via::ws, Server::sim, {}, nullptr,
       "wss://127.0.0.1:{port}/api/ws/scanner", nullptr,
       "the server dropped the connection during the TLS handshake"},
      {"TLS handshake unanswered", Via::ws, Server::sim, {"--stall"}, &certs_->good,
       "wss://127.0.0.1:{port}/api/ws/scanner", nullptr,
       "no answer from 127.0.0.1:{port} within 0.5 s"},
  };
  for (const Case& c : cases) run(c);

  // Without a key in the URL the refusal says what is missing.
  auto sim = SimProcess::start({"--api-key", "OTHERKEY"});
  ASSERT_TRUE(sim);
  // Built by hand because run adds the key to each WebSocket URL. The status is 401 as in the
  // first case, but with no key sent the text says that one is wanted instead of refused.
  const std::string keyless = "ws://127.0.0.1:" + std::to_string(sim->port()) + "/api/ws/scanner";
  test::OneAttempt attempt([&](const FeedHandlers& h) { return ws_read_feed(keyless, kWs, h); });
  // An attempt still running after 10 s compares as "(running)", so a hang shows up as a readable
  // mismatch.
  EXPECT_EQ(attempt.wait_end(10s).value_or("(running)"), "the server wants an API key (HTTP 401)");
}

// Both transports are compared with the same strings, so wording that drifts apart between them
// fails one case of a pair.
TEST_F(FeedFailures, RefusedCertificatesReadTheSameOverBothTransports) {
  const std::string wss = "wss://127.0.0.1:{port}/api/ws/scanner";
  const std::string wss_by_name = "wss://localhost:{port}/api/ws/scanner";
  const std::string quic = "quic://127.0.0.1:{quic}";
  const std::string quic_by_name = "quic://localhost:{quic}";
  const std::string untrusted = "certificate not trusted: unable to get local issuer certificate";
  // run fills in the day, once for each side of a possible midnight.
  const std::string expired = "certificate expired on {expired}";
  const std::string wrong_name = "the certificate is for other.invalid, not localhost";
  const Case cases[] = {
      {"wss untrusted", Via::ws, Server::sim, {}, &certs_->untrusted, wss, nullptr, untrusted},
      {"QUIC untrusted", Via::quic, Server::sim, {}, &certs_->untrusted, quic, nullptr, untrusted},
      {"wss expired", Via::ws, Server::sim, {}, &certs_->expired, wss, nullptr, expired},
      {"QUIC expired", Via::quic, Server::sim, {}, &certs_->expired, quic, nullptr, expired},
      {"wss for another name", Via::ws, Server::sim, {}, &certs_->wrong_name, wss_by_name, nullptr,
       wrong_name},
      {"QUIC for another name", Via::quic, Server::sim, {}, &certs_->wrong_name, quic_by_name,
       nullptr, wrong_name},
      {"wss for another address", Via::ws, Server::sim, {}, &certs_->wrong_name, wss, nullptr,
       "the certificate is for other.invalid, not 127.0.0.1"},
      {"QUIC with the address only as a DNS name", Via::quic, Server::sim, {}, &certs_->ip_as_dns,
       quic, nullptr, "the certificate is for 127.0.0.1 as a host name, not as an address"},
  };
  for (const Case& c : cases) run(c);
}

// Covers connections that end after they were made, and one QUIC handshake that never completes.
TEST_F(FeedFailures, ConnectionsTheServerEndsOrAbandons) {
  const std::string feed = "ws://127.0.0.1:{port}/api/ws/scanner";
  const std::string quic = "quic://127.0.0.1:{quic}";
  // The same command can read differently: "drop" ends a WebSocket connection at once, whereas
  // over QUIC the client hears nothing more and gives up after 2000ms. A plain close carries code
  // 1000 on WebSocket and 0 on QUIC. Where the server's reason repeats the key, *** stands in its
  // place and the rest of the reason is kept. The deaf server upgrades and then stays silent, so
  // the 1000ms limit ends that attempt unless a reset comes first.
  const Case cases[] = {
      {"close frame with a reason", Via::ws, Server::sim, {}, nullptr, feed, "close bye",
       "the server closed the connection (1000 bye)"},
      {"close frame without a reason", Via::ws, Server::sim, {}, nullptr, feed, "close",
       "the server closed the connection (1000)"},
      {"a reason that echoes the key", Via::ws, Server::sim, {}, nullptr, feed,
       "close no such key SECRETKEY123", "the server closed the connection (1000 no such key ***)"},
      {"TCP end without a close frame", Via::ws, Server::sim, {}, nullptr, feed, "drop",
       "the server dropped the connection"},
      {"TLS end without a close frame", Via::ws, Server::sim, {}, &certs_->good,
       "wss://127.0.0.1:{port}/api/ws/scanner", "drop", "the server dropped the connection"},
      {"upgraded, then neither sends nor reads", Via::ws, Server::deaf, {}, nullptr,
       "ws://127.0.0.1:{deaf}/api/ws/scanner", nullptr, "nothing from the server for 1 s"},
      {"TCP reset", Via::ws, Server::deaf, {}, nullptr, "ws://127.0.0.1:{deaf}/api/ws/scanner",
       "reset", "connection reset by the server"},
      {"QUIC close with a reason", Via::quic, Server::sim, {}, nullptr, quic, "close bye",
       "the server closed the connection (0 bye)"},
      {"QUIC reason that echoes the key", Via::quic, Server::sim, {}, nullptr, quic,
       "close bye SECRETKEY123", "the server closed the connection (0 bye ***)"},
      {"QUIC server gone silent", Via::quic, Server::sim, {}, nullptr, quic, "drop",
       "nothing from the server for 2 s"},
      {"QUIC handshake unanswered", Via::quic, Server::sim, {"--stall"}, nullptr, quic, nullptr,
       "no answer from 127.0.0.1:{quic} within 1 s"},
  };
  for (const Case& c : cases) run(c);
}

TEST_F(FeedFailures, QuicAuthenticationAndUrls) {
  // Here the refusal is not an HTTP status but the server's JSON answer, quoted whole behind
  // "authentication refused". A QUIC URL has no default port, so one without a port is invalid.
  const Case cases[] = {
      {"key refused", Via::quic, Server::sim, {"--api-key", "OTHERKEY"}, nullptr,
       "quic://127.0.0.1:{quic}", nullptr,
       R"(authentication refused: {"status":"error","message":"invalid api key"})"},
      {"wrong scheme", Via::quic, Server::none, {}, nullptr, "https://127.0.0.1:4433", nullptr,
       "unsupported URL scheme \"https\" (use quic://)"},
      {"no port", Via::quic, Server::none, {}, nullptr, "quic://127.0.0.1", nullptr,
       "invalid URL: QUIC URL must include port: 127.0.0.1"},
      {"name that does not resolve", Via::quic, Server::none, {}, nullptr,
       "quic://feed.invalid:4433", nullptr, "feed.invalid does not resolve"},
      {"nothing listens", Via::quic, Server::none, {}, nullptr, "quic://127.0.0.1:{free}", nullptr,
       "connection refused by 127.0.0.1:{free}"},
  };
  for (const Case& c : cases) run(c);
}

// The shared certificate words for what the throw-away PKI has no certificate for.
struct X509Free {
  // Memory from X509_new must go back through X509_free, not delete.
  void operator()(X509* cert) const { X509_free(cert); }
};
using Cert = std::unique_ptr<X509, X509Free>;

// An unsigned certificate: the words read only its names and dates.
Cert certificate(const char* common_name, const char* sans, const char* not_before,
                 const char* not_after) {
  // A null common_name or sans leaves that part out of the certificate. Dates are written
  // YYYYMMDDHHMMSSZ, in UTC.
  Cert cert(X509_new());
  X509* c = cert.get();
  ASN1_TIME_set_string(X509_getm_notBefore(c), not_before);
  ASN1_TIME_set_string(X509_getm_notAfter(c), not_after);
  if (common_name != nullptr) {
    // The first -1 takes the length up to the terminating zero, the second appends the entry at
    // the end, and 0 starts a new name component.
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  }
  if (sans != nullptr) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, sans);
    // EXPECT, as ASSERT cannot be used in a function that returns a value; hence the null check
    // that follows.
    EXPECT_NE(ext, nullptr) << sans;
    if (ext != nullptr) X509_add_ext(c, ext, -1);
    // X509_add_ext stores a copy, so this one is still owned here. Freeing null does nothing.
    X509_EXTENSION_free(ext);
  }
  return cert;
}

// Calls the text functions directly with an OpenSSL error code and a certificate made in memory;
// no connection is opened.
TEST(FeedFailureText, CertificateWordsNameTheDateOrTheName) {
  // Hides the namespace's Case within this test. Each entry owns its certificate.
  struct Case {
    const char* name;
    long error;
    Cert cert;
    // The host the client meant to reach, which the text names last.
    const char* host;
    const char* expected;
  };
  const char* const start = "20250101000000Z";
  // Half past eleven at night in UTC: in a time zone an hour or more to the east it is already 2
  // December, so the expected 2026-12-01 holds only if the day is taken in UTC.
  const char* const end = "20261201233000Z";
  // The name cases set an order: the first DNS name wins even behind an address, then the first
  // address, then the common name, and with none of them the text says "no server". A common name
  // equal to the host gets words of its own, since "is for feed.host, not feed.host" would make no
  // sense. The escape byte in a name must come out as the visible characters \x1b, or the terminal
  // would obey it.
  Case cases[] = {
      {"expired, by the day in UTC", X509_V_ERR_CERT_HAS_EXPIRED,
       certificate("feed.host", "DNS:feed.host", start, end), "feed.host",
       "certificate expired on 2026-12-01"},
      {"not yet valid", X509_V_ERR_CERT_NOT_YET_VALID,
       certificate("feed.host", "DNS:feed.host", "20270301080000Z", end), "feed.host",
       "certificate not valid before 2027-03-01"},
      {"first DNS name, not the address before it", X509_V_ERR_HOSTNAME_MISMATCH,
       certificate("cn.host", "IP:10.0.0.1,DNS:other.host,DNS:third.host", start, end),
       "feed.host", "the certificate is for other.host, not feed.host"},
      {"an address when no DNS name", X509_V_ERR_IP_ADDRESS_MISMATCH,
       certificate("cn.host", "IP:10.0.0.1,IP:::1", start, end), "10.0.0.2",
       "the certificate is for 10.0.0.1, not 10.0.0.2"},
      {"an IPv6 address", X509_V_ERR_IP_ADDRESS_MISMATCH,
       certificate(nullptr, "IP:2001:db8::1", start, end), "::1",
       "the certificate is for 2001:db8::1, not ::1"},
      {"the common name when no alternative names", X509_V_ERR_HOSTNAME_MISMATCH,
       certificate("other.host", nullptr, start, end), "feed.host",
       "the certificate is for other.host, not feed.host"},
      {"the host only as the common name", X509_V_ERR_HOSTNAME_MISMATCH,
       certificate("feed.host", nullptr, start, end), "feed.host",
       "the certificate names feed.host only as its subject, not as an alternative name"},
      {"no name at all", X509_V_ERR_HOSTNAME_MISMATCH, certificate(nullptr, nullptr, start, end),
       "feed.host", "the certificate names no server, not feed.host"},
      {"a name that would move the cursor", X509_V_ERR_HOSTNAME_MISMATCH,
       certificate("evil\x1b[2J.host", nullptr, start, end), "feed.host",
       "the certificate is for evil\\x1b[2J.host, not feed.host"},
      {"self-signed", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
       certificate("feed.host", "DNS:feed.host", start, end), "feed.host",
       "certificate not trusted: self-signed certificate"},
      {"a fault of another kind", X509_V_ERR_INVALID_PURPOSE,
       certificate("feed.host", "DNS:feed.host", start, end), "feed.host",
       "certificate not trusted: unsuitable certificate purpose"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.cert);
    // Both certificate parameters get the same certificate, so these cases do not tell which of
    // the two a text is read from.
    EXPECT_EQ(certificate_failure_text(c.error, c.cert.get(), c.cert.get(), c.host), c.expected);
  }
  // Without the certificates the words still say what happened.
  EXPECT_EQ(certificate_failure_text(X509_V_ERR_CERT_HAS_EXPIRED, nullptr, nullptr, "h"),
            "certificate expired");
  // A missing certificate reads like one without names.
  EXPECT_EQ(certificate_failure_text(X509_V_ERR_HOSTNAME_MISMATCH, nullptr, nullptr, "h"),
            "the certificate names no server, not h");
}

TEST(FeedFailureText, FiguresAddressesAndSecrets) {
  struct Seconds {
    std::chrono::milliseconds duration;
    const char* text;
  };
  // Whole seconds show no decimals, fractions lose their trailing zeros (250ms gives 0.25, not
  // 0.250), and long times stay in seconds: 90000ms is 90 s, not a minute and a half.
  for (const auto& [duration, text] : {Seconds{10000ms, "10 s"}, Seconds{500ms, "0.5 s"},
                                       Seconds{250ms, "0.25 s"}, Seconds{1001ms, "1.001 s"},
                                       Seconds{90000ms, "90 s"}}) {
    EXPECT_EQ(seconds_text(duration), text);
  }
  EXPECT_EQ(host_port_text("feed.host", "4433"), "feed.host:4433");
  // An IPv6 address holds colons itself, so brackets set it apart from the port.
  EXPECT_EQ(host_port_text("::1", "4433"), "[::1]:4433");
  // Each occurrence gets its own ***, so two keys side by side give six stars.
  EXPECT_EQ(without_secret("key K3Y and K3YK3Y", "K3Y"), "key *** and ******");
  EXPECT_EQ(without_secret("nothing to hide", ""), "nothing to hide");
  // Line ends in the server's reason become visible escapes, which keeps the text on one line.
  EXPECT_EQ(server_close_text(1000, "bye\r\n"), "the server closed the connection (1000 bye\\r\\n)");
  // A reason is cut after 80 characters: of 81, the last gives way to "...".
  EXPECT_EQ(server_close_text(0, std::string(81, 'z')),
            "the server closed the connection (0 " + std::string(80, 'z') + "...)");
  // Bytes that are not valid UTF-8 are escaped one by one: ff and fe never occur in it, and e2 82
  // is the start of a three-byte character whose last byte is missing.
  EXPECT_EQ(printable_text("\xff\xfe ok \xe2\x82", 80), "\\xff\\xfe ok \\xe2\\x82");
}

}  // namespace feed_failure_test
}  // namespace tickerloom::feed
