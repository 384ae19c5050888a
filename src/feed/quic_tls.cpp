/*
 * Builds the client's TLS for QUIC: GnuTLS runs the handshake, while OpenSSL judges the server's
 * certificates. make_quic_tls_session returns a configured session that calls the caller's verify
 * function; peer_chain reads the presented certificates from a session in the form
 * QuicServerVerifier::verify takes. Certificates cross between the two libraries as DER bytes and
 * are parsed again on the OpenSSL side. A step that fails ends the work at once with an error
 * text, and the owning pointers free what was built so far.
 */
#include "feed/quic_tls.hpp"

#include <ngtcp2/ngtcp2_crypto_gnutls.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "feed/feed_failure.hpp"

namespace tickerloom::feed {
namespace {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct X509StackFree {
  // Frees the stack and drops one reference on each certificate in it, so a pushed certificate
  // must have no other owner counting on that reference.
  void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};

std::unique_ptr<X509, X509Free> parse_der(std::string_view der) {
  // d2i_X509 moves the pointer it is given past what it read, hence a local copy. It returns null
  // on bytes it cannot parse, which callers see as an empty pointer.
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return std::unique_ptr<X509, X509Free>(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

std::string gnutls_error(std::string_view step, int rc) {
  return std::string(step) + ": " + gnutls_strerror(rc);
}

}  // namespace

Result<std::shared_ptr<const QuicServerVerifier>> QuicServerVerifier::create() {
  auto verifier = std::make_shared<QuicServerVerifier>();
  verifier->store_.reset(X509_STORE_new());
  if (!verifier->store_) return fail("cannot create the certificate store");
  if (X509_STORE_set_default_paths(verifier->store_.get()) != 1) {
    // OpenSSL's error queue belongs to the thread, so entries left here could be mistaken for a
    // later call's failure.
    ERR_clear_error();
    return fail("cannot load the default certificate store");
  }
  ERR_clear_error();  // missing default folders leave harmless entries behind
  return std::shared_ptr<const QuicServerVerifier>(std::move(verifier));
}

// The server's intermediates only help to build a path; the trust roots come from store_. Purpose
// and name are set before the check runs, so one X509_verify_cert call covers chain, dates, use
// and name.
Result<void> QuicServerVerifier::verify(const std::vector<std::string_view>& der_chain,
                                        const std::string& name, bool name_is_ip) const {
  if (der_chain.empty()) return fail("the server sent no certificate");
  auto leaf = parse_der(der_chain.front());
  if (!leaf) return fail("the server's certificate does not parse");
  std::unique_ptr<STACK_OF(X509), X509StackFree> intermediates(sk_X509_new_null());
  if (!intermediates) return fail("out of memory");
  // Index 0 is the leaf, parsed above: a chain of three gives i = 1 and 2, so two intermediates.
  for (std::size_t i = 1; i < der_chain.size(); ++i) {
    auto cert = parse_der(der_chain[i]);
    if (!cert) return fail("an intermediate certificate does not parse");
    // The push returns the new count, or 0 on failure; cert still owns the certificate then and
    // frees it on return.
    if (sk_X509_push(intermediates.get(), cert.get()) == 0) return fail("out of memory");
    cert.release();  // the stack owns it now
  }

  // Declared after leaf and intermediates so that it is destroyed before them: the context borrows
  // both and owns neither.
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store_.get(), leaf.get(), intermediates.get()) != 1) {
    return fail("cannot set up certificate verification");
  }
  // The parameters belong to ctx and must not be freed here.
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // Names come from the subject alternative names only, never from the subject's CN.
  X509_VERIFY_PARAM_set_hostflags(
      param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  const int name_set = name_is_ip ? X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str())
                                  : X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
  if (name_set != 1) return fail("cannot check the certificate against " + name);

  // The result can be negative as well as 0 on failure, so only exactly 1 is accepted.
  const int ok = X509_verify_cert(ctx.get());
  // This empties the thread's queue only; the verify error read below is kept in ctx.
  ERR_clear_error();
  if (ok != 1) {
    // The current certificate is the one the check stopped at.
    return fail(certificate_failure_text(X509_STORE_CTX_get_error(ctx.get()),
                                         X509_STORE_CTX_get_current_cert(ctx.get()), leaf.get(),
                                         name));
  }
  return {};
}

Result<void> apply_client_tls_policy(gnutls_session_t session, const std::string& server_name,
                                     bool name_is_ip) {
  const char* error_at = nullptr;
  if (int rc = gnutls_priority_set_direct(session, kQuicTlsPriority, &error_at); rc != 0) {
    return fail(gnutls_error("TLS priority", rc));
  }
  // The datum's pointer is not const even for input, hence the cast.
  gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(kQuicAlpn.data())),
                      static_cast<unsigned>(kQuicAlpn.size())};
  if (int rc = gnutls_alpn_set_protocols(session, &alpn, 1, GNUTLS_ALPN_MANDATORY); rc != 0) {
    return fail(gnutls_error("ALPN", rc));
  }
  // SNI carries host names only, never address literals.
  if (!name_is_ip) {
    if (int rc = gnutls_server_name_set(session, GNUTLS_NAME_DNS, server_name.data(),
                                        server_name.size());
        rc != 0) {
      return fail(gnutls_error("server name", rc));
    }
  }
  return {};
}

// Each raw handle goes to its owner in tls as soon as it exists, so any early return frees it. The
// members' order matters too: session is declared last and therefore destroyed first, while its
// credentials still exist.
Result<QuicTlsSession> make_quic_tls_session(const std::string& server_name, bool name_is_ip,
                                             gnutls_certificate_verify_function* verify) {
  QuicTlsSession tls;
  gnutls_certificate_credentials_t cred = nullptr;
  if (int rc = gnutls_certificate_allocate_credentials(&cred); rc != 0) {
    return fail(gnutls_error("TLS credentials", rc));
  }
  tls.credentials.reset(cred);
  gnutls_session_t session = nullptr;
  if (int rc = gnutls_init(&session, GNUTLS_CLIENT); rc != 0) {
    return fail(gnutls_error("TLS session", rc));
  }
  tls.session.reset(session);
  if (ngtcp2_crypto_gnutls_configure_client_session(session) != 0) {
    return fail("cannot configure the TLS session for QUIC");
  }
  if (auto ok = apply_client_tls_policy(session, server_name, name_is_ip); !ok) {
    return tl::unexpected(ok.error());
  }
  // The session keeps the pointer, not a copy. Moving tls out is fine, as the move leaves the
  // credentials object where it is.
  if (int rc = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, cred); rc != 0) {
    return fail(gnutls_error("TLS credentials", rc));
  }
  gnutls_session_set_verify_function(session, verify);
  return tls;
}

// The views point into memory the session holds, so they must not be used after it is freed.
// Without peer certificates the result is empty, which verify refuses.
std::vector<std::string_view> peer_chain(gnutls_session_t session) {
  std::vector<std::string_view> chain;
  unsigned count = 0;
  const gnutls_datum_t* certs = gnutls_certificate_get_peers(session, &count);
  for (unsigned i = 0; certs != nullptr && i < count; ++i) {
    chain.emplace_back(reinterpret_cast<const char*>(certs[i].data), certs[i].size);
  }
  return chain;
}

}  // namespace tickerloom::feed
