/*
 * Sets up GnuTLS for QUIC in two steps: credentials are loaded from PEM files, then each session
 * is created with those credentials, the TLS 1.3 priority, the required ALPN and a pointer back to
 * its connection. Raw handles move into owning pointers right after creation, so a failure in any
 * later step frees them. Sessions only borrow the credentials, which must therefore outlive them.
 */
#include "quic_tls.hpp"

#include <ngtcp2/ngtcp2_crypto_gnutls.h>

namespace tickerloom::sim {
namespace {

// TLS 1.3 only, as QUIC requires; no middlebox compatibility records.
constexpr const char* kPriority = "NORMAL:-VERS-ALL:+VERS-TLS1.3:%DISABLE_TLS13_COMPAT_MODE";

std::string gnutls_text(int rv) { return gnutls_strerror(rv); }

}  // namespace

Result<QuicCredentials> load_quic_credentials(const std::string& cert_file,
                                              const std::string& key_file) {
  gnutls_certificate_credentials_t raw = nullptr;
  if (const int rv = gnutls_certificate_allocate_credentials(&raw); rv != 0) {
    return fail("cannot allocate TLS credentials: " + gnutls_text(rv));
  }
  QuicCredentials creds(raw);
  // Only a negative result is an error; GnuTLS may return a positive count on success.
  if (const int rv = gnutls_certificate_set_x509_key_file(raw, cert_file.c_str(), key_file.c_str(),
                                                          GNUTLS_X509_FMT_PEM);
      rv < 0) {
    return fail("cannot use certificate " + cert_file + " with key " + key_file + ": " +
                gnutls_text(rv));
  }
  return creds;
}

Result<QuicSession> make_quic_session(gnutls_certificate_credentials_t credentials,
                                      ngtcp2_crypto_conn_ref* conn_ref) {
  gnutls_session_t raw = nullptr;
  // QUIC does not use the TLS EndOfEarlyData message, so it is switched off alongside enabling
  // early data.
  if (const int rv = gnutls_init(&raw, GNUTLS_SERVER | GNUTLS_ENABLE_EARLY_DATA |
                                           GNUTLS_NO_END_OF_EARLY_DATA);
      rv != 0) {
    return fail("gnutls_init: " + gnutls_text(rv));
  }
  QuicSession session(raw);
  if (ngtcp2_crypto_gnutls_configure_server_session(raw) != 0) {
    return fail("cannot configure the QUIC TLS session");
  }
  if (const int rv = gnutls_priority_set_direct(raw, kPriority, nullptr); rv != 0) {
    return fail("gnutls_priority_set_direct: " + gnutls_text(rv));
  }
  if (const int rv = gnutls_credentials_set(raw, GNUTLS_CRD_CERTIFICATE, credentials); rv != 0) {
    return fail("gnutls_credentials_set: " + gnutls_text(rv));
  }
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(kQuicAlpn.data())),
                      static_cast<unsigned>(kQuicAlpn.size())};
  // MANDATORY makes the handshake fail when the client's protocols do not include this one.
  if (const int rv = gnutls_alpn_set_protocols(raw, &alpn, 1, GNUTLS_ALPN_MANDATORY); rv != 0) {
    return fail("gnutls_alpn_set_protocols: " + gnutls_text(rv));
  }
  // ngtcp2's GnuTLS hooks find the connection through this pointer.
  gnutls_session_set_ptr(raw, conn_ref);
  return session;
}

// Also gives "-" when the name is not a DNS name or does not fit the 256-byte buffer.
std::string quic_server_name(gnutls_session_t session) {
  char name[256];
  std::size_t size = sizeof name;
  unsigned type = 0;
  if (gnutls_server_name_get(session, name, &size, &type, 0) != 0 || type != GNUTLS_NAME_DNS) {
    return "-";
  }
  return std::string(name, size);
}

}  // namespace tickerloom::sim
