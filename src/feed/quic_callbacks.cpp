/*
 * Connects ngtcp2 and GnuTLS, which call plain functions, to the QuicConnection object passed
 * along as user data. Stream events go on to streams_, while uni_state_ and given_up_ track when a
 * server stream is finished with, so that the server is allowed one new stream for each. Errors
 * found during the handshake are left in tls_error_, where connection_error picks up the wording.
 * Exceptions from the stream and certificate handlers that catch them become error codes, since
 * they must not travel through the C libraries.
 */
#include "feed/quic_connection.hpp"

#include <algorithm>
#include <string_view>

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

namespace tickerloom::feed {
namespace {

constexpr unsigned kClosed = 1;    // the library closed the stream
constexpr unsigned kReleased = 2;  // the client is done with it

// The two low bits of a QUIC stream ID tell who opened it and whether it is one-way; both set
// means server and one-way, as in 3, 7 and 11.
bool is_server_uni(std::int64_t id) { return (id & 0x3) == 0x3; }

}  // namespace

void QuicConnection::random_bytes(std::uint8_t* dest, std::size_t size) noexcept {
  // gnutls_rnd only fails when the library's generator is broken; zeros then are no worse.
  if (gnutls_rnd(GNUTLS_RND_RANDOM, dest, size) != 0) std::fill_n(dest, size, 0);
}

ngtcp2_callbacks QuicConnection::library_callbacks() noexcept {
  ngtcp2_callbacks callbacks{};
  callbacks.client_initial = ngtcp2_crypto_client_initial_cb;
  callbacks.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  callbacks.encrypt = ngtcp2_crypto_encrypt_cb;
  callbacks.decrypt = ngtcp2_crypto_decrypt_cb;
  callbacks.hp_mask = ngtcp2_crypto_hp_mask_cb;
  callbacks.recv_retry = ngtcp2_crypto_recv_retry_cb;
  callbacks.update_key = ngtcp2_crypto_update_key_cb;
  callbacks.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  callbacks.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  callbacks.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  callbacks.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  callbacks.rand = on_rand;
  callbacks.get_new_connection_id = on_new_connection_id;
  callbacks.stream_open = on_stream_open;
  callbacks.recv_stream_data = on_stream_data;
  callbacks.stream_close = on_stream_close;
  callbacks.stream_reset = on_stream_reset;
  callbacks.handshake_completed = on_handshake_completed;
  return callbacks;
}

void QuicConnection::on_rand(std::uint8_t* dest, std::size_t size,
                             const ngtcp2_rand_ctx*) noexcept {
  random_bytes(dest, size);
}

int QuicConnection::on_new_connection_id(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token,
                                         std::size_t size, void*) noexcept {
  // Both the ID and its reset token are random; the library asks for exactly size bytes and
  // expects datalen to say so.
  random_bytes(cid->data, size);
  cid->datalen = size;
  random_bytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
  return 0;
}

// Received bytes count against two windows, the stream's and the connection's, so both are raised
// by n. Without this the server would run out of credit and stop sending.
void QuicConnection::consumed(std::int64_t id, std::size_t n) {
  ngtcp2_conn_extend_max_stream_offset(conn_.get(), id, n);
  ngtcp2_conn_extend_max_offset(conn_.get(), n);
}

// Raises the connection's window only; the stream's own window stays where it is.
void QuicConnection::discarded(std::size_t n) { ngtcp2_conn_extend_max_offset(conn_.get(), n); }

void QuicConnection::release(std::int64_t id) {
  const auto it = uni_state_.find(id);
  if (it == uni_state_.end() || (it->second & kClosed) == 0) {
    // Still open in the library: ask the server to stop sending (STOP_SENDING).
    ngtcp2_conn_shutdown_stream_read(conn_.get(), 0, id, 0);
  }
  mark_uni_stream(id, kReleased);
}

void QuicConnection::give_up(std::int64_t id) {
  // The server counts a stream it opened but never sent on: credit it now, and not again
  // should the stream turn up after all.
  given_up_.insert(id);
  ngtcp2_conn_extend_max_streams_uni(conn_.get(), 1);
}

// A stream is finished with only when the library has closed it and the client has released it, in
// either order. The first call leaves its bit in the entry, which operator[] creates as 0 if
// needed; the second brings the state to 3, removes the entry and lets the server open one more
// stream.
void QuicConnection::mark_uni_stream(std::int64_t id, unsigned bit) {
  unsigned& state = uni_state_[id];
  state |= bit;
  if (state == (kClosed | kReleased)) {
    uni_state_.erase(id);
    // erase returns 1 for an ID that give_up has already credited, so the server's allowance is
    // not raised twice.
    if (given_up_.erase(id) == 0) ngtcp2_conn_extend_max_streams_uni(conn_.get(), 1);
  }
}

int QuicConnection::on_stream_open(ngtcp2_conn*, std::int64_t id, void* self) noexcept {
  if (!is_server_uni(id)) return 0;
  auto* conn = static_cast<QuicConnection*>(self);
  try {
    // emplace keeps an existing entry, so a released bit set before the stream turned up is not
    // lost.
    conn->uni_state_.emplace(id, 0u);
    conn->streams_.on_open(id);
  } catch (...) {
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  return 0;
}

int QuicConnection::on_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t id,
                                   std::uint64_t, const std::uint8_t* data, std::size_t size,
                                   void* self, void*) noexcept {
  auto* conn = static_cast<QuicConnection*>(self);
  try {
    conn->streams_.on_data(id, std::string_view(reinterpret_cast<const char*>(data), size),
                           (flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0);
  } catch (...) {
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  return 0;
}

int QuicConnection::on_stream_close(ngtcp2_conn*, std::uint32_t, std::int64_t id, std::uint64_t,
                                    void* self, void*) noexcept {
  auto* conn = static_cast<QuicConnection*>(self);
  try {
    conn->streams_.on_end(id);
    // The response stream is bidirectional and opened by the client, so it has no entry here and
    // earns the server no credit.
    if (is_server_uni(id)) conn->mark_uni_stream(id, kClosed);
  } catch (...) {
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  return 0;
}

int QuicConnection::on_stream_reset(ngtcp2_conn*, std::int64_t id, std::uint64_t, std::uint64_t,
                                    void* self, void*) noexcept {
  static_cast<QuicConnection*>(self)->streams_.on_reset(id);
  return 0;
}

int QuicConnection::on_handshake_completed(ngtcp2_conn*, void* self) noexcept {
  auto* conn = static_cast<QuicConnection*>(self);
  gnutls_datum_t alpn{};
  // The handshake counts as complete only if the server chose exactly kQuicAlpn; no selection at
  // all fails the same way.
  if (gnutls_alpn_get_selected_protocol(conn->tls_.session.get(), &alpn) != 0 ||
      std::string_view(reinterpret_cast<const char*>(alpn.data), alpn.size) != kQuicAlpn) {
    conn->tls_error_ = "the server did not agree to ALPN marrowtip-scanner";
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  // This is the flag that handshake() waits for in drive.
  conn->handshake_done_ = true;
  return 0;
}

int QuicConnection::on_verify_certificate(gnutls_session_t session) noexcept {
  // The session pointer is the conn_ref_ that start stored there, not the connection itself, hence
  // the two steps to reach it.
  auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
  auto* conn = static_cast<QuicConnection*>(ref->user_data);
  try {
    auto ok = conn->verifier_->verify(peer_chain(session), conn->server_name_, conn->name_is_ip_);
    if (ok) return 0;
    conn->tls_error_ = ok.error().message;
  } catch (...) {
    conn->tls_error_ = "certificate check failed";
  }
  // A nonzero return makes GnuTLS abort the handshake; tls_error_ is set before it, so the user
  // reads the verifier's reason rather than a bare TLS alert.
  return GNUTLS_E_CERTIFICATE_ERROR;
}

// The ngtcp2 crypto helpers have only the TLS session at hand and find the connection through this
// function.
ngtcp2_conn* QuicConnection::get_conn(ngtcp2_crypto_conn_ref* ref) noexcept {
  return static_cast<QuicConnection*>(ref->user_data)->conn_.get();
}

}  // namespace tickerloom::feed
