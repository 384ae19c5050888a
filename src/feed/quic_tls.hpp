#pragma once
// TLS for a QUIC attempt: the client's GnuTLS session (TLS 1.3 only, the offered signature
// schemes, ALPN "marrowtip-scanner", SNI for host names) and QuicServerVerifier, which checks
// the server's certificate chain against the system's default trust store through OpenSSL.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gnutls/gnutls.h>
#include <openssl/x509.h>

#include "common/error.hpp"

namespace tickerloom::feed {

// The one application protocol the client speaks.
inline constexpr std::string_view kQuicAlpn = "marrowtip-scanner";

// TLS 1.3 only, and exactly these signature schemes in this order: rsa_pkcs1 sha256/384/512,
// ecdsa P-256/P-384/P-521, rsa_pss_rsae sha256/384/512, ed25519, ed448.
inline constexpr const char* kQuicTlsPriority =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:-SIGN-ALL:+SIGN-RSA-SHA256:+SIGN-RSA-SHA384:"
    "+SIGN-RSA-SHA512:+SIGN-ECDSA-SECP256R1-SHA256:+SIGN-ECDSA-SECP384R1-SHA384:"
    "+SIGN-ECDSA-SECP521R1-SHA512:+SIGN-RSA-PSS-RSAE-SHA256:+SIGN-RSA-PSS-RSAE-SHA384:"
    "+SIGN-RSA-PSS-RSAE-SHA512:+SIGN-EdDSA-Ed25519:+SIGN-EdDSA-Ed448:%DISABLE_TLS13_COMPAT_MODE";

// Checks a server certificate chain: it must lead to a root of the default store (which
// honours SSL_CERT_FILE and SSL_CERT_DIR), every certificate must be valid now, and the
// end-entity certificate must carry the server name (a DNS name, or an IP address).
class QuicServerVerifier {
 public:
  // Loads the default trust store; one verifier per attempt.
  static Result<std::shared_ptr<const QuicServerVerifier>> create();

  // Checks der_chain (end-entity first, then the intermediates the server sent) for name; a
  // refusal carries certificate_failure_text's words, as the WebSocket client's does.
  Result<void> verify(const std::vector<std::string_view>& der_chain, const std::string& name,
                      bool name_is_ip) const;

 private:
  struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
  };
  std::unique_ptr<X509_STORE, StoreFree> store_;  // the trust roots
};

// Frees a GnuTLS session.
struct TlsSessionFree {
  void operator()(gnutls_session_t session) const { gnutls_deinit(session); }
};
// Frees GnuTLS certificate credentials.
struct TlsCredentialsFree {
  void operator()(gnutls_certificate_credentials_t cred) const {
    gnutls_certificate_free_credentials(cred);
  }
};
using TlsSession = std::unique_ptr<gnutls_session_int, TlsSessionFree>;
using TlsCredentials = std::unique_ptr<gnutls_certificate_credentials_st, TlsCredentialsFree>;

// A client session and the (empty: no client certificate) credentials it uses.
struct QuicTlsSession {
  TlsCredentials credentials;  // must outlive session
  TlsSession session;
};

// Sets the client policy on session: priority string, ALPN (mandatory) and, for a host name,
// SNI. Works on any GnuTLS client session, so tests can look at the ClientHello it makes.
Result<void> apply_client_tls_policy(gnutls_session_t session, const std::string& server_name,
                                     bool name_is_ip);

// A GnuTLS client session ready for ngtcp2: QUIC mode, the client policy, and verify as the
// certificate check (it must find its way to the attempt through the session's pointer).
Result<QuicTlsSession> make_quic_tls_session(const std::string& server_name, bool name_is_ip,
                                             gnutls_certificate_verify_function* verify);

// The DER certificates the server presented in session, end-entity first.
std::vector<std::string_view> peer_chain(gnutls_session_t session);

}  // namespace tickerloom::feed
