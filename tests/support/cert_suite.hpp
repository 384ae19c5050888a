#pragma once
// A test suite whose tests share one throw-away PKI, made when the suite starts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/sim_process.hpp"
#include "support/test_certs.hpp"

namespace tickerloom::test {

// The suite's certificates live in certs_ from its first test to its last; every test fails
// at once when they could not be made. Certificates is TestCertificates, or
// TrustedCertificates for a suite whose processes must trust the CA by themselves.
template <class Certificates>
class CertificateSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs_ = new Certificates(); }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(certs_->ok) << "could not create the test certificates"; }

  // The simulator serving QUIC on a free loopback port with the good certificate, started
  // with args and then extra.
  static std::unique_ptr<SimProcess> serve_quic(std::vector<std::string> args,
                                                const std::vector<std::string>& extra = {}) {
    args.insert(args.begin(), {"--quic", "127.0.0.1:0", "--cert", certs_->good.cert, "--key", certs_->good.key});
    args.insert(args.end(), extra.begin(), extra.end());
    return SimProcess::start(args);
  }
  // The address of sim's QUIC listener, by host.
  static std::string quic_url(const SimProcess& sim, const std::string& host = "127.0.0.1") {
    return "quic://" + host + ":" + std::to_string(sim.quic_port());
  }

  static inline Certificates* certs_ = nullptr;  // the suite's PKI
};

// A suite whose CA SSL_CERT_FILE names while it runs: the test process and the simulators it
// starts trust it.
using TrustedCertificateSuite = CertificateSuite<TrustedCertificates>;

}  // namespace tickerloom::test
