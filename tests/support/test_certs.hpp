#pragma once
// A throw-away PKI for TLS tests: a CA to trust through SSL_CERT_FILE and server
// certificates that are good, wrongly named, expired or issued by a CA nobody trusts.

#include <ctime>
#include <optional>
#include <string>

namespace tickerloom::test {

// A PEM certificate chain file and its key file.
struct CertFiles {
  std::string cert;
  std::string key;
};

// The files of one test PKI in a temporary folder, removed by the destructor.
struct TestCertificates {
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  std::string dir;         // the temporary folder
  std::string ca_file;     // the trusted CA certificate, for SSL_CERT_FILE
  CertFiles good;          // IP SAN 127.0.0.1 and DNS SAN localhost, issued by the CA
  CertFiles wrong_name;    // DNS SAN other.invalid and IP SAN 10.9.9.9, issued by the CA
  CertFiles expired;       // the good names, expired yesterday
  CertFiles untrusted;     // the good names, issued by a CA that is not trusted
  CertFiles ip_as_dns;     // "127.0.0.1" only as a DNS SAN, not as an IP SAN
  bool ok = false;         // every file was written
};

// Test certificates whose CA SSL_CERT_FILE names while the object lives (processes started
// meanwhile inherit it); the old value comes back afterwards.
struct TrustedCertificates : TestCertificates {
  TrustedCertificates();
  ~TrustedCertificates();

  std::optional<std::string> saved;  // SSL_CERT_FILE before, if it was set
};

// The UTC date a day before t, as YYYY-MM-DD: for certificates made at t, the day the expired
// one ran out.
std::string day_before(std::time_t t);

}  // namespace tickerloom::test
