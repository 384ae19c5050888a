// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/quic_connection.hpp"

#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gnutls/gnutls.h>

#include "common/asio_no_throw.hpp"
#include "common/system_message.hpp"
#include "feed/feed_failure.hpp"

namespace tickerloom::feed {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using udp = asio::ip::udp;

constexpr std::size_t kMaxDatagramsPerWake = 64;
constexpr std::uint64_t kMaxOpenStreams = 32;  // server streams unreleased at any time

// The library's clock: nanoseconds of the steady clock.
ngtcp2_tstamp now() {
  return static_cast<ngtcp2_tstamp>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

ngtcp2_addr addr_of(udp::endpoint& endpoint) {
  return ngtcp2_addr{endpoint.data(), static_cast<ngtcp2_socklen>(endpoint.size())};
}

// What a connection close from the server says, in words; the code is an application's or
// a transport error's, and a transport close for a TLS alert with no reason names the alert.
std::string peer_close_text(const ngtcp2_ccerr& ccerr) {
  std::string reason(reinterpret_cast<const char*>(ccerr.reason), ccerr.reasonlen);
  if (reason.empty() && ccerr.type == NGTCP2_CCERR_TYPE_TRANSPORT &&
      (ccerr.error_code & ~std::uint64_t{0xFF}) == NGTCP2_CRYPTO_ERROR) {
    const char* name = gnutls_alert_get_name(
        static_cast<gnutls_alert_description_t>(ccerr.error_code & 0xFF));
    if (name != nullptr) reason = std::string("TLS alert: ") + name;
  }
  return server_close_text(ccerr.error_code, reason);
}

// The idle time the connection ran under: the shorter of the two sides' limits.
std::chrono::milliseconds idle_limit(ngtcp2_conn* conn) {
  ngtcp2_duration idle = ngtcp2_conn_get_local_transport_params(conn)->max_idle_timeout;
  const ngtcp2_transport_params* remote = ngtcp2_conn_get_remote_transport_params(conn);
  if (remote != nullptr && remote->max_idle_timeout != 0 &&
      (idle == 0 || remote->max_idle_timeout < idle)) {
    idle = remote->max_idle_timeout;
  }
  return std::chrono::milliseconds(idle / NGTCP2_MILLISECONDS);
}

}  // namespace

QuicConnection::QuicConnection(const asio::any_io_executor& executor, const QuicTarget& target,
                               std::chrono::milliseconds gap_wait)
    : socket_(executor),
      timer_(executor),
      remote_(target.address),
      server_name_(target.server_name),
      name_is_ip_(target.name_is_ip),
      streams_(*this, gap_wait) {
  ngtcp2_ccerr_default(&close_error_);
}

Result<std::unique_ptr<QuicConnection>> QuicConnection::create(const asio::any_io_executor& executor,
                                                               const QuicTarget& target,
                                                               const QuicClientOptions& options) {
  std::unique_ptr<QuicConnection> conn(new QuicConnection(executor, target, options.gap_wait));
  if (auto ok = conn->start(options); !ok) return tl::unexpected(ok.error());
  return conn;
}

Result<void> QuicConnection::start(const QuicClientOptions& options) {
  // The endpoint is IPv4; an IPv6 server cannot be reached from it.
  if (!remote_.address().is_v4()) {
    return fail("cannot reach the IPv6 address " + remote_.address().to_string() +
                " from the IPv4 endpoint 0.0.0.0:0");
  }
  boost::system::error_code ec;
  socket_.open(udp::v4(), ec);
  if (!ec) socket_.bind(udp::endpoint(asio::ip::address_v4::any(), 0), ec);
  if (!ec) socket_.connect(remote_, ec);  // only the server's datagrams come in
  if (!ec) local_ = socket_.local_endpoint(ec);
  if (ec) return fail("UDP endpoint: " + ec.message());

  auto verifier = QuicServerVerifier::create();
  if (!verifier) return tl::unexpected(verifier.error());
  verifier_ = std::move(*verifier);
  auto tls = make_quic_tls_session(server_name_, name_is_ip_, &on_verify_certificate);
  if (!tls) return tl::unexpected(tls.error());
  tls_ = std::move(*tls);

  const ngtcp2_callbacks callbacks = library_callbacks();

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  settings.initial_ts = now();
  settings.handshake_timeout =
      static_cast<ngtcp2_duration>(options.handshake_timeout.count()) * NGTCP2_MILLISECONDS;
  handshake_timeout_ = options.handshake_timeout;

  // ngtcp2's transport parameters all default to zero (no streams, no flow-control window,
  // no idle timeout), which would let nothing arrive. The windows are sized so that one
  // 2,000,000-byte frame never waits for a window update; the stream logic credits every
  // byte as it arrives, so the windows bound bytes in flight, not memory. Memory is bounded
  // by the stream limit: the server may have kMaxOpenStreams streams unreleased, each holding
  // at most one payload, so at most kMaxOpenStreams x 2,000,000 bytes (64 MB) are buffered.
  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  params.initial_max_streams_uni = kMaxOpenStreams;
  params.initial_max_streams_bidi = 0;
  params.initial_max_stream_data_uni = 4 * 1024 * 1024;
  params.initial_max_stream_data_bidi_local = 256 * 1024;  // the server's response line
  params.initial_max_data = 16 * 1024 * 1024;
  params.max_idle_timeout =
      static_cast<ngtcp2_duration>(options.idle_timeout.count()) * NGTCP2_MILLISECONDS;

  ngtcp2_cid dcid;
  ngtcp2_cid scid;
  dcid.datalen = 18;
  random_bytes(dcid.data, dcid.datalen);
  scid.datalen = 16;
  random_bytes(scid.data, scid.datalen);

  const ngtcp2_path path{addr_of(local_), addr_of(remote_), nullptr};
  ngtcp2_conn* raw = nullptr;
  const int rv = ngtcp2_conn_client_new(&raw, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1,
                                        &callbacks, &settings, &params, nullptr, this);
  if (rv != 0) return fail(std::string("QUIC connection: ") + ngtcp2_strerror(rv));
  conn_.reset(raw);

  conn_ref_.get_conn = &QuicConnection::get_conn;
  conn_ref_.user_data = this;
  gnutls_session_set_ptr(tls_.session.get(), &conn_ref_);
  ngtcp2_conn_set_tls_native_handle(conn_.get(), tls_.session.get());
  return {};
}

QuicConnection::~QuicConnection() {
  if (!conn_ || ngtcp2_conn_in_closing_period(conn_.get()) ||
      ngtcp2_conn_in_draining_period(conn_.get())) {
    return;
  }
  // Tell the server at once instead of leaving it to its idle timeout.
  if (close_error_.type == NGTCP2_CCERR_TYPE_TRANSPORT && close_error_.error_code == 0) {
    ngtcp2_ccerr_set_application_error(&close_error_, 0, nullptr, 0);
  }
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi;
  const auto n = ngtcp2_conn_write_connection_close(conn_.get(), &ps.path, &pi, tx_.data(),
                                                    tx_.size(), &close_error_, now());
  if (n > 0) {
    boost::system::error_code ec;
    socket_.send(asio::buffer(tx_.data(), static_cast<std::size_t>(n)), 0, ec);
  }
}

asio::awaitable<Result<void>> QuicConnection::handshake() {
  co_return co_await drive([this] { return handshake_done_; });
}

Result<void> QuicConnection::open_response_stream(std::string line) {
  std::int64_t id = -1;
  if (int rv = ngtcp2_conn_open_bidi_stream(conn_.get(), &id, nullptr); rv != 0) {
    return fail(std::string("open stream: ") + ngtcp2_strerror(rv));
  }
  response_id_ = id;
  streams_.set_response_stream(id);
  auth_line_ = std::move(line);
  auth_written_ = 0;
  return {};
}

asio::awaitable<Result<void>> QuicConnection::drive(const std::function<bool()>& done) {
  for (;;) {
    if (done()) co_return Result<void>{};
    if (auto ok = write_packets(); !ok) co_return ok;
    arm_timer();
    // Wait for the socket to become readable rather than for a datagram: when the timer wins
    // the race, the losing operation is cancelled, and a cancelled receive that had already
    // taken a datagram would drop it (the peer resends only after a probe timeout).
    auto woke = co_await (socket_.async_wait(udp::socket::wait_read, kNoThrow) || timer_.async_wait(kNoThrow));
    if (woke.index() == 0) {
      if (const auto [wait_ec] = std::get<0>(woke); wait_ec) co_return fail(wait_ec.message());
      // Take in what has arrived, without waiting: readiness may be spurious, and a blocking
      // read here would hang the attempt. Then write the acknowledgements.
      for (std::size_t i = 0; i < kMaxDatagramsPerWake; ++i) {
        const ssize_t size = ::recv(socket_.native_handle(), rx_.data(), rx_.size(), MSG_DONTWAIT);
        if (size < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
          // A closed UDP port answers with ICMP, which the connected socket reports here.
          if (errno == ECONNREFUSED) {
            co_return fail("connection refused by " + address_text());
          }
          co_return fail(system_message(errno));
        }
        ++packets_received_;
        if (auto ok = read_datagram(static_cast<std::size_t>(size)); !ok) co_return ok;
      }
    } else {
      const int rv = ngtcp2_conn_handle_expiry(conn_.get(), now());
      if (rv != 0) co_return tl::unexpected(connection_error(rv));
    }
  }
}

Result<void> QuicConnection::read_datagram(std::size_t size) {
  const ngtcp2_path path{addr_of(local_), addr_of(remote_), nullptr};
  ngtcp2_pkt_info pi{};
  const int rv = ngtcp2_conn_read_pkt(conn_.get(), &path, &pi, rx_.data(), size, now());
  if (rv != 0) return tl::unexpected(connection_error(rv));
  return {};
}

Result<void> QuicConnection::write_packets() {
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi;
  const ngtcp2_tstamp ts = now();
  const std::size_t limit =
      std::min(tx_.size(), ngtcp2_conn_get_max_tx_udp_payload_size(conn_.get()));
  bool stream_blocked = false;
  for (;;) {
    ngtcp2_vec data{};
    std::int64_t id = -1;
    std::size_t count = 0;
    if (response_id_ >= 0 && auth_written_ < auth_line_.size() && !stream_blocked) {
      id = response_id_;
      data.base = reinterpret_cast<std::uint8_t*>(auth_line_.data() + auth_written_);
      data.len = auth_line_.size() - auth_written_;
      count = 1;
    }
    ngtcp2_ssize taken = -1;
    const ngtcp2_ssize n =
        ngtcp2_conn_writev_stream(conn_.get(), &ps.path, &pi, tx_.data(), limit, &taken,
                                  NGTCP2_WRITE_STREAM_FLAG_NONE, id, count ? &data : nullptr,
                                  count, ts);
    if (n < 0) {
      if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR) {
        stream_blocked = true;  // send the other frames; the line waits for a window update
        continue;
      }
      return tl::unexpected(connection_error(static_cast<int>(n)));
    }
    if (taken > 0) auth_written_ += static_cast<std::size_t>(taken);
    if (n == 0) break;
    boost::system::error_code ec;
    socket_.send(asio::buffer(tx_.data(), static_cast<std::size_t>(n)), 0, ec);
    if (ec) return fail(ec.message());
    ++packets_sent_;
  }
  ngtcp2_conn_update_pkt_tx_time(conn_.get(), ts);
  return {};
}

std::string QuicConnection::address_text() const {
  return host_port_text(server_name_, std::to_string(remote_.port()));
}

QuicFeedStats QuicConnection::stats() const {
  QuicFeedStats out;
  ngtcp2_conn_info info{};
  ngtcp2_conn_get_conn_info(conn_.get(), &info);
  // Before the first sample the library reports its initial guess; a sample also sets latest.
  if (info.latest_rtt != 0) {
    out.smoothed_rtt = std::chrono::microseconds(info.smoothed_rtt / NGTCP2_MICROSECONDS);
  }
  out.packets_sent = packets_sent_;
  out.packets_received = packets_received_;
  out.streams = streams_.counts();
  return out;
}

void QuicConnection::arm_timer() {
  const ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(conn_.get());
  auto at = std::chrono::steady_clock::time_point::max();
  if (expiry != UINT64_MAX) {
    at = std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::nanoseconds(expiry)));
  }
  // A missing stream that holds back later ones is given up on time, even on a quiet link.
  if (const auto gap = streams_.gap_deadline()) at = std::min(at, *gap);
  // Early wakes are harmless: the library handles an expiry that is not due yet as none.
  if (wake_every_.count() > 0) at = std::min(at, std::chrono::steady_clock::now() + wake_every_);
  timer_.expires_at(at);
}

std::string QuicConnection::alert_text() {
  const auto alert =
      static_cast<gnutls_alert_description_t>(ngtcp2_conn_get_tls_alert(conn_.get()));
  const char* name = gnutls_alert_get_name(alert);
  return name != nullptr ? name : "alert " + std::to_string(static_cast<int>(alert));
}

Error QuicConnection::connection_error(int rv) {
  std::string text;
  switch (rv) {
    case NGTCP2_ERR_DRAINING:
    case NGTCP2_ERR_CLOSING:
      text = peer_close_text(*ngtcp2_conn_get_ccerr(conn_.get()));
      break;
    case NGTCP2_ERR_IDLE_CLOSE:
      text = silence_text(idle_limit(conn_.get()));
      break;
    case NGTCP2_ERR_HANDSHAKE_TIMEOUT:
      text = no_answer_text(address_text(),
                            handshake_timeout_);
      break;
    case NGTCP2_ERR_CRYPTO:
      // The certificate check's own words, or the alert the TLS stack failed with.
      text = !tls_error_.empty() ? tls_error_
                                 : "TLS handshake with " +
                                       address_text() +
                                       " failed: " + alert_text();
      break;
    case NGTCP2_ERR_CALLBACK_FAILURE:
      text = tls_error_.empty() ? ngtcp2_strerror(rv) : tls_error_;
      break;
    default:
      text = ngtcp2_strerror(rv);
  }
  if (rv == NGTCP2_ERR_CRYPTO) {
    ngtcp2_ccerr_set_tls_alert(&close_error_, ngtcp2_conn_get_tls_alert(conn_.get()), nullptr, 0);
  } else {
    ngtcp2_ccerr_set_liberr(&close_error_, rv, nullptr, 0);
  }
  streams_.on_connection_lost(text);
  return Error{text};
}

}  // namespace tickerloom::feed
