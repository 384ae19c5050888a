#pragma once
// GnuTLS for the simulator's QUIC server: the certificate every connection presents and
// one TLS 1.3 session per connection, handed to ngtcp2.

#include <memory>
#include <string>

#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include "common/error.hpp"

namespace tickerloom::sim {

// The ALPN identifier the feed client insists on.
inline constexpr std::string_view kQuicAlpn = "marrowtip-scanner";

// Releases GnuTLS certificate credentials.
struct CredentialsDeleter {
  void operator()(gnutls_certificate_credentials_t c) const { gnutls_certificate_free_credentials(c); }
};
// Certificate and key of the server, shared by all its sessions.
using QuicCredentials =
    std::unique_ptr<std::remove_pointer_t<gnutls_certificate_credentials_t>, CredentialsDeleter>;

// Releases a GnuTLS session.
struct SessionDeleter {
  void operator()(gnutls_session_t s) const { gnutls_deinit(s); }
};
// One connection's TLS session.
using QuicSession = std::unique_ptr<std::remove_pointer_t<gnutls_session_t>, SessionDeleter>;

// Loads a PEM certificate chain and its key.
Result<QuicCredentials> load_quic_credentials(const std::string& cert_file,
                                              const std::string& key_file);

// A server session for one QUIC connection: TLS 1.3, ALPN kQuicAlpn required, ngtcp2's
// handshake hooks installed; conn_ref must outlive the session.
Result<QuicSession> make_quic_session(gnutls_certificate_credentials_t credentials,
                                      ngtcp2_crypto_conn_ref* conn_ref);

// The server name the client sent, or "-" when it sent none.
std::string quic_server_name(gnutls_session_t session);

}  // namespace tickerloom::sim
