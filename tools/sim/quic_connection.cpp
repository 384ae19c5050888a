// QuicConnection: set-up, the ngtcp2 callbacks and the auth exchange.
#include "quic_connection.hpp"

#include <array>
#include <chrono>
#include <cstring>

#include <boost/asio/post.hpp>
#include <gnutls/crypto.h>

#include "events.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

constexpr std::size_t kCidLength = 18;               // our connection IDs
constexpr std::size_t kMaxAuthLine = 64 * 1024;      // longer lines are not auth lines
constexpr auto kCloseAfterRejection = std::chrono::seconds(1);

void random_bytes(std::uint8_t* dest, std::size_t size) {
  // Connection IDs and reset tokens; GnuTLS's nonce generator is fast and unpredictable.
  (void)gnutls_rnd(GNUTLS_RND_NONCE, dest, size);
}

void rand_cb(std::uint8_t* dest, std::size_t size, const ngtcp2_rand_ctx*) {
  random_bytes(dest, size);
}

// The size is passed explicitly because an ID is raw binary and may contain zero bytes.
std::string cid_key(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// In reject mode even a correct key is reported as rejected, to match what the client is told; a
// malformed line keeps its own name.
const char* verdict_name(AuthVerdict v, AuthReply mode) {
  switch (v) {
    case AuthVerdict::accepted: return mode == AuthReply::reject ? "rejected" : "accepted";
    case AuthVerdict::rejected: return "rejected";
    case AuthVerdict::malformed: return "malformed";
  }
  return "?";
}

}  // namespace

// Leaves conn_ and session_ unset; accept fills them in. Both timers use the socket's executor, so
// their handlers run where the datagrams are handled.
QuicConnection::QuicConnection(QuicServer& server, std::uint64_t id)
    : server_(server),
      id_(id),
      timer_(server.socket.get_executor()),
      close_timer_(server.socket.get_executor()),
      packet_(NGTCP2_MAX_PMTUD_UDP_PAYLOAD_SIZE) {}

QuicConnection::~QuicConnection() = default;

// Registers the connection only after every step that can fail. On an early return no route refers
// to it, so the last shared_ptr goes and the half-built object is freed.
Result<std::shared_ptr<QuicConnection>> QuicConnection::accept(QuicServer& server,
                                                               const ngtcp2_pkt_hd& hd,
                                                               const udp::endpoint& from) {
  std::shared_ptr<QuicConnection> self(new QuicConnection(server, server.next_id++));
  self->remote_ = from;

  ngtcp2_cid scid{};
  // Must equal the length the listener passes when it decodes short headers, since those packets
  // do not state how long their ID is.
  scid.datalen = kCidLength;
  random_bytes(scid.data, scid.datalen);

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  settings.initial_ts = quic_now();
  settings.handshake_timeout = 10 * NGTCP2_SECONDS;

  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  // The client opens one bidirectional stream for its auth line and never a unidirectional one.
  params.initial_max_streams_bidi = 4;
  params.initial_max_streams_uni = 0;
  // Limits are named from the server's side: "remote" streams are those the client opens, such as
  // the auth stream, and "local" ones those the server opens.
  params.initial_max_stream_data_bidi_remote = 256 * 1024;
  params.initial_max_stream_data_bidi_local = 4 * 1024 * 1024;
  params.initial_max_stream_data_uni = 4 * 1024 * 1024;
  params.initial_max_data = 16 * 1024 * 1024;
  params.max_idle_timeout = 30 * NGTCP2_SECONDS;
  // The client compares this with the ID it chose for its first Initial and fails the handshake
  // when they differ.
  params.original_dcid = hd.dcid;
  params.original_dcid_present = 1;
  params.stateless_reset_token_present = 1;
  random_bytes(params.stateless_reset_token, sizeof params.stateless_reset_token);

  ngtcp2_callbacks cb{};
  cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  cb.encrypt = ngtcp2_crypto_encrypt_cb;
  cb.decrypt = ngtcp2_crypto_decrypt_cb;
  cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
  cb.update_key = ngtcp2_crypto_update_key_cb;
  cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  cb.rand = rand_cb;
  cb.get_new_connection_id = on_new_connection_id;
  cb.remove_connection_id = on_remove_connection_id;
  cb.recv_stream_data = on_recv_stream_data;
  cb.stream_close = on_stream_close;
  cb.handshake_completed = on_handshake_completed;

  ngtcp2_path path{quic_addr(server.local), quic_addr(self->remote_), nullptr};
  ngtcp2_conn* raw = nullptr;
  // The client's source ID becomes the destination of our packets, and scid is our own. The raw
  // self pointer comes back as user_data in the callbacks; it stays valid because self owns the
  // ngtcp2 connection.
  if (const int rv = ngtcp2_conn_server_new(&raw, &hd.scid, &scid, &path, hd.version, &cb,
                                            &settings, &params, nullptr, self.get());
      rv != 0) {
    return fail(std::string("ngtcp2_conn_server_new: ") + ngtcp2_strerror(rv));
  }
  self->conn_.reset(raw);
  // The TLS session keeps the address of conn_ref_, so it has to be a member of this heap object,
  // which is never copied, and be filled in before the session is made.
  self->conn_ref_ = ngtcp2_crypto_conn_ref{get_conn, self.get()};
  auto session = make_quic_session(server.credentials.get(), &self->conn_ref_);
  if (!session) return tl::unexpected(session.error());
  self->session_ = std::move(*session);
  ngtcp2_conn_set_tls_native_handle(raw, self->session_.get());

  self->add_cid(scid);
  self->add_cid(hd.dcid);  // the client's Initial packets still carry the ID it picked
  emit("quic-connection " + std::to_string(self->id_) + " from " + from.address().to_string());
  return self;
}

ngtcp2_conn* QuicConnection::get_conn(ngtcp2_crypto_conn_ref* ref) {
  return static_cast<QuicConnection*>(ref->user_data)->conn_.get();
}

// Each routing entry holds a shared_ptr and so keeps the connection alive. The object must already
// be owned by a shared_ptr, or shared_from_this throws.
void QuicConnection::add_cid(const ngtcp2_cid& cid) {
  std::string key = cid_key(cid.data, cid.datalen);
  server_.by_cid[key] = shared_from_this();
  cids_.push_back(std::move(key));
}

int QuicConnection::on_new_connection_id(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token,
                                         std::size_t cidlen, void* user_data) {
  auto* self = static_cast<QuicConnection*>(user_data);
  // Draws again while the ID is in use, because add_cid would overwrite the other connection's
  // route.
  do {
    cid->datalen = cidlen;
    random_bytes(cid->data, cidlen);
  } while (self->server_.by_cid.contains(cid_key(cid->data, cid->datalen)));
  random_bytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
  self->add_cid(*cid);
  return 0;
}

int QuicConnection::on_remove_connection_id(ngtcp2_conn*, const ngtcp2_cid* cid, void* user_data) {
  auto* self = static_cast<QuicConnection*>(user_data);
  const std::string key = cid_key(cid->data, cid->datalen);
  // Erases the route only while it still points here, so an entry that now belongs to another
  // connection stays.
  if (auto it = self->server_.by_cid.find(key); it != self->server_.by_cid.end() &&
                                                it->second.get() == self) {
    self->server_.by_cid.erase(it);
  }
  std::erase(self->cids_, key);
  return 0;
}

int QuicConnection::on_handshake_completed(ngtcp2_conn*, void* user_data) {
  auto* self = static_cast<QuicConnection*>(user_data);
  emit("quic-tls " + std::to_string(self->id_) + " sni=" +
       quic_server_name(self->session_.get()));
  return 0;
}

int QuicConnection::on_recv_stream_data(ngtcp2_conn* conn, std::uint32_t, std::int64_t stream_id,
                                        std::uint64_t, const std::uint8_t* data, std::size_t size,
                                        void* user_data, void*) {
  auto* self = static_cast<QuicConnection*>(user_data);
  // Everything received counts as read, so the client is never blocked by our windows.
  ngtcp2_conn_extend_max_stream_offset(conn, stream_id, size);
  ngtcp2_conn_extend_max_offset(conn, size);
  // Only streams opened by the client can carry the auth line; bytes on others are credited to the
  // windows and dropped.
  if (ngtcp2_is_bidi_stream(stream_id) && !ngtcp2_conn_is_local_stream(conn, stream_id)) {
    self->take_auth_bytes(stream_id, data, size);
  }
  return 0;
}

int QuicConnection::on_stream_close(ngtcp2_conn*, std::uint32_t, std::int64_t stream_id,
                                    std::uint64_t, void* user_data, void*) {
  // ngtcp2 needs the bytes no more; unsent_ drops the id when it next meets it.
  static_cast<QuicConnection*>(user_data)->streams_.erase(stream_id);
  return 0;
}

// The line may arrive in pieces, so auth_line_ collects them across calls: "ab" followed by
// "c\nxyz" is checked as "abc", and the rest is ignored. Without a newline, 65536 bytes still wait
// for more, and one byte beyond that is answered as malformed.
void QuicConnection::take_auth_bytes(std::int64_t stream_id, const std::uint8_t* data,
                                     std::size_t size) {
  if (auth_done_) return;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto newline = bytes.find('\n');
  auth_line_ += bytes.substr(0, newline);
  if (newline != std::string_view::npos) {
    answer_auth(stream_id, check_auth_line(auth_line_, server_.policy.api_key));
  } else if (auth_line_.size() > kMaxAuthLine) {
    answer_auth(stream_id, AuthVerdict::malformed);
  }
}

void QuicConnection::answer_auth(std::int64_t stream_id, AuthVerdict verdict) {
  // Set first, so that bytes arriving later cannot trigger a second answer.
  auth_done_ = true;
  const AuthReply mode = server_.policy.auth_reply;
  emit("quic-auth " + std::to_string(id_) + " " + verdict_name(verdict, mode));
  AuthAnswer answer = auth_answer(verdict, mode);
  OutStream reply;
  reply.head = std::move(answer.bytes);
  reply.fin = answer.finish;
  queue_stream(stream_id, std::move(reply));

  if (answer.accepted) {
    outbox_ = std::make_shared<Outbox>(server_.rules);
    // The connection owns the outbox and the outbox owns this callback; a strong pointer here
    // would form a cycle that keeps both alive. It is installed before the join, so frames pushed
    // while joining already wake the writer.
    outbox_->on_push([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->schedule_flush();
    });
    server_.hub.join(outbox_);
  } else if (verdict != AuthVerdict::accepted || mode == AuthReply::reject) {
    // Give the refusal a moment to arrive before the connection goes.
    close_timer_.expires_after(kCloseAfterRejection);
    close_timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
      // An error means the wait was cancelled, for instance because the timer was destroyed with
      // its connection.
      if (ec) return;
      if (auto self = weak.lock()) {
        self->close_reason_ = "unauthorized";
        self->flush();
      }
    });
  }
  // This can run inside ngtcp2's receive callback, where packets must not be written, so the flush
  // is scheduled instead of called directly.
  schedule_flush();
}

void QuicConnection::queue_stream(std::int64_t id, OutStream stream) {
  // The bytes live in streams_ while unsent_ queues only the id. A std::map leaves its elements in
  // place when others are added, so bytes ngtcp2 may still resend do not move.
  streams_[id] = std::move(stream);
  unsent_.push_back(id);
}

}  // namespace tickerloom::sim
