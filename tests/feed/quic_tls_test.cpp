// The client's TLS policy as it appears in the ClientHello, and QuicServerVerifier against a
// throw-away PKI trusted through SSL_CERT_FILE.
#include "feed/quic_tls.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include "support/test_certs.hpp"

namespace tickerloom::feed {
namespace quic_tls_test {

// The extensions of the first ClientHello a GnuTLS client session writes.
std::map<unsigned, std::string> client_hello_extensions(const std::string& name, bool is_ip) {
  // The push callback below appends each write here, so after the handshake call it holds the raw
  // bytes the client would have sent.
  struct Capture {
    std::string bytes;
  } capture;
  gnutls_certificate_credentials_t cred = nullptr;
  // These checks use EXPECT because ASSERT returns without a value, which does not compile in a
  // function that returns the map.
  EXPECT_EQ(gnutls_certificate_allocate_credentials(&cred), 0);
  TlsCredentials credentials(cred);
  gnutls_session_t raw = nullptr;
  EXPECT_EQ(gnutls_init(&raw, GNUTLS_CLIENT | GNUTLS_NONBLOCK), 0);
  // Declared after the credentials wrapper, so it is destroyed before it: the session refers to
  // those credentials and must not outlive them.
  TlsSession session(raw);
  const auto applied = apply_client_tls_policy(raw, name, is_ip);
  EXPECT_TRUE(applied) << applied.error().message;
  gnutls_credentials_set(raw, GNUTLS_CRD_CERTIFICATE, cred);
  gnutls_transport_set_ptr(raw, &capture);
  // GnuTLS takes plain function pointers, so the lambda cannot capture anything and reaches the
  // buffer through the transport pointer set above.
  gnutls_transport_set_push_function(raw, [](gnutls_transport_ptr_t p, const void* data,
                                             size_t size) -> ssize_t {
    static_cast<Capture*>(p)->bytes.append(static_cast<const char*>(data), size);
    // Reporting the full size tells GnuTLS that the whole write went out, so it moves on to
    // reading.
    return static_cast<ssize_t>(size);
  });
  gnutls_transport_set_pull_function(raw, [](gnutls_transport_ptr_t, void*, size_t) -> ssize_t {
    errno = EAGAIN;  // nothing ever comes back: the handshake stops after the ClientHello
    return -1;
  });
  EXPECT_EQ(gnutls_handshake(raw), GNUTLS_E_AGAIN);

  // Record header (5), handshake header (4), version (2), random (32), then the variable parts.
  const std::string& b = capture.bytes;
  // The sum is 43, the offset of the session id's length byte. The walk assumes that the hello
  // starts in the first record and is not split over several.
  std::size_t at = 5 + 4 + 2 + 32;
  // The cast through unsigned char keeps bytes from 0x80 up from turning negative, and at() throws
  // on a truncated hello instead of reading past its end.
  auto u8 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b.at(i))); };
  auto u16 = [&](std::size_t i) { return (u8(i) << 8) | u8(i + 1); };
  // 0x16 marks a handshake record and 0x01 a ClientHello; with anything else the offsets below
  // mean nothing.
  EXPECT_EQ(u8(0), 0x16u);
  EXPECT_EQ(u8(5), 0x01u);
  // Each step skips a length field and what it counts. A 32-byte session id, for example, moves
  // the offset from 43 to 76.
  at += 1 + u8(at);         // session id
  at += 2 + u16(at);        // cipher suites
  at += 1 + u8(at);         // compression methods
  const std::size_t end = at + 2 + u16(at);
  at += 2;
  std::map<unsigned, std::string> extensions;
  // An extension needs four bytes of type and size. One with an empty body is still stored, so
  // contains() finds it.
  while (at + 4 <= end) {
    const unsigned type = u16(at);
    const unsigned size = u16(at + 2);
    extensions[type] = b.substr(at + 4, size);
    at += 4 + size;
  }
  return extensions;
}

// Reads big-endian 16-bit values after skipping the list's own length prefix; an odd last byte is
// ignored.
std::vector<unsigned> u16_list(const std::string& data, std::size_t skip) {
  std::vector<unsigned> out;
  for (std::size_t i = skip; i + 1 < data.size(); i += 2) {
    out.push_back((static_cast<unsigned char>(data[i]) << 8) | static_cast<unsigned char>(data[i + 1]));
  }
  return out;
}

TEST(QuicTlsPolicy, ClientHelloOffersTls13TheElevenSchemesInOrderAndTheAlpn) {
  const auto ext = client_hello_extensions("feed.example", false);
  ASSERT_TRUE(ext.contains(0x000d)) << "no signature_algorithms";
  // The skip is 2 here because this list has a two-byte length, while supported_versions below has
  // a one-byte length.
  EXPECT_EQ(u16_list(ext.at(0x000d), 2),
            (std::vector<unsigned>{0x0401, 0x0501, 0x0601, 0x0403, 0x0503, 0x0603, 0x0804,
                                   0x0805, 0x0806, 0x0807, 0x0808}));
  ASSERT_TRUE(ext.contains(0x002b)) << "no supported_versions";
  EXPECT_EQ(u16_list(ext.at(0x002b), 1), (std::vector<unsigned>{0x0304}));
  ASSERT_TRUE(ext.contains(0x0010)) << "no ALPN";
  // 0x0012 is the list length, 18: one length byte, 0x11, plus the 17 characters of the name. The
  // explicit 3 keeps the leading zero byte from ending the string.
  EXPECT_EQ(ext.at(0x0010), std::string("\x00\x12\x11", 3) + "marrowtip-scanner");
  ASSERT_TRUE(ext.contains(0x0000)) << "no SNI for a host name";
  EXPECT_NE(ext.at(0x0000).find("feed.example"), std::string::npos);
}

TEST(QuicTlsPolicy, NoSniForAddressLiterals) {
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    const auto ext = client_hello_extensions(address, true);
    EXPECT_FALSE(ext.contains(0x0000));
    EXPECT_TRUE(ext.contains(0x0010));
  }
}

// Returns the certificates in file order, or an empty chain if the file does not open. Reading
// stops at the first block that yields no certificate, which includes the end of the file.
std::vector<std::string> der_chain_of(const std::string& pem_file) {
  std::vector<std::string> chain;
  FILE* f = std::fopen(pem_file.c_str(), "r");
  if (f == nullptr) return chain;
  while (X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr)) {
    // A null pointer makes i2d_X509 allocate the buffer, which is why it is freed here after the
    // copy.
    unsigned char* der = nullptr;
    const int size = i2d_X509(cert, &der);
    if (size > 0) chain.emplace_back(reinterpret_cast<char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    X509_free(cert);
  }
  std::fclose(f);
  return chain;
}

TEST(QuicServerVerifier, AcceptsOnlyTrustedCurrentCertificatesForTheRightName) {
  // The expired certificate ran out a day before it was made (midnight may pass meanwhile).
  const std::string expired_before = test::day_before(std::time(nullptr));
  test::TestCertificates certs;
  // The dates taken before and after creation bracket it, so the certificate's expiry day matches
  // one of them even if midnight falls between.
  const std::string expired_after = test::day_before(std::time(nullptr));
  ASSERT_TRUE(certs.ok);
  std::optional<std::string> saved;
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  if (const char* old = std::getenv("SSL_CERT_FILE")) saved = old;
  setenv("SSL_CERT_FILE", certs.ca_file.c_str(), 1);
  const auto verifier = QuicServerVerifier::create();
  // The variable is restored before the first ASSERT that could leave the test, so a failed
  // create() does not leak the setting into other tests.
  if (saved) {
    setenv("SSL_CERT_FILE", saved->c_str(), 1);
  } else {
    unsetenv("SSL_CERT_FILE");
  }
  ASSERT_TRUE(verifier) << verifier.error().message;

  struct Case {
    const char* name;
    const test::CertFiles* files;
    const char* server_name;
    bool is_ip;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {"good by address", &certs.good, "127.0.0.1", true, ""},
      {"good by name", &certs.good, "localhost", false, ""},
      {"name not in the certificate", &certs.good, "other.example", false,
       "the certificate is for localhost, not other.example"},
      {"address not in the certificate", &certs.good, "127.0.0.2", true,
       "the certificate is for localhost, not 127.0.0.2"},
      {"wrong names", &certs.wrong_name, "localhost", false,
       "the certificate is for other.invalid, not localhost"},
      {"expired", &certs.expired, "localhost", false, "certificate expired on " + expired_after},
      {"untrusted issuer", &certs.untrusted, "127.0.0.1", true,
       "certificate not trusted: unable to get local issuer certificate"},
      {"address only as a DNS name", &certs.ip_as_dns, "127.0.0.1", true,
       "the certificate is for 127.0.0.1 as a host name, not as an address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chain = der_chain_of(c.files->cert);
    ASSERT_FALSE(chain.empty());
    // The views point into chain, which has to stay alive and unchanged until verify returns.
    const std::vector<std::string_view> views(chain.begin(), chain.end());
    const auto checked = (*verifier)->verify(views, c.server_name, c.is_ip);
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    ASSERT_FALSE(checked);
    const std::string& got = checked.error().message;
    // Only the expired case has a second acceptable text, the one with the date taken before the
    // certificates were made.
    if (c.files == &certs.expired && got != c.refusal) {
      EXPECT_EQ(got, "certificate expired on " + expired_before);
    } else {
      EXPECT_EQ(got, c.refusal);
    }
  }
  // An empty chain and an unparsable one must each give their own message, not a trust or name
  // error.
  const auto none = (*verifier)->verify({}, "localhost", false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "the server sent no certificate");
  const auto garbage = (*verifier)->verify({"not DER"}, "localhost", false);
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error().message, "the server's certificate does not parse");
}

}  // namespace
}  // namespace tickerloom::feed
