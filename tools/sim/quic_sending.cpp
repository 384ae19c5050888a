// QuicConnection on the wire: datagrams in, message streams and packets out, the timer,
// closing.
#include <algorithm>
#include <array>
#include <set>
#include <chrono>
#include <cstring>

#include <boost/asio/post.hpp>

#include "events.hpp"
#include "quic_connection.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

// Bounds how long one connection keeps the executor; a flush that reaches it posts another and
// returns.
constexpr int kPacketsPerFlush = 64;  // then let other connections run

}  // namespace

// Turns queued frames into streams until the outbox is empty or the stream limit is reached. A
// close frame only stores its text, which stops further streams from opening; flush sends the
// close once unsent_ is empty. A drop frame releases the connection at once, so the caller must
// check released_ afterwards.
void QuicConnection::open_message_streams() {
  if (!outbox_ || close_reason_) return;
  // One stream per message, as many as the client's stream limit allows; the rest wait in
  // the outbox until the client raises the limit.
  while (ngtcp2_conn_get_streams_uni_left(conn_.get()) > 0) {
    auto frame = outbox_->pop();
    if (!frame) break;
    OutStream stream;
    switch (frame->kind) {
      case FrameKind::text:
      case FrameKind::binary:
        stream.head = frame_header(static_cast<std::uint32_t>(frame->payload->size()));
        stream.body = frame->payload;
        stream.tag = frame->tag;
        break;
      // No length header goes in front of a raw payload; the stream carries exactly these bytes.
      case FrameKind::raw:
        stream.body = frame->payload;
        break;
      case FrameKind::ping:
        continue;  // QUIC keeps itself alive; there is no message for it
      case FrameKind::close:
        close_reason_ = *frame->payload;
        return;
      case FrameKind::drop:
        release("dropped");
        return;
    }
    std::int64_t id = -1;
    if (ngtcp2_conn_open_uni_stream(conn_.get(), &id, nullptr) != 0) break;
    queue_stream(id, std::move(stream));
  }
}

// Purges finished or vanished streams from unsent_, then picks one by the configured order, or
// gives -1 when none may send. With unsent_ at 3, 7, 11 and 11 blocked, newest_first scans from
// the back and gives 7, while the other orders give 3. The purge also matters to flush, which
// closes only when unsent_ is empty.
std::int64_t QuicConnection::next_stream(const std::set<std::int64_t>& blocked) {
  std::erase_if(unsent_, [this](std::int64_t id) {
    const auto it = streams_.find(id);
    return it == streams_.end() || it->second.done;
  });
  const bool hold = server_.policy.quic_hold;
  const auto eligible = [&](std::int64_t id) {
    // Held streams are the server's own unidirectional ones; the auth reply always goes.
    return !blocked.contains(id) && !(hold && !ngtcp2_is_bidi_stream(id));
  };
  if (server_.policy.quic_order == QuicSendOrder::newest_first) {
    const auto it = std::find_if(unsent_.rbegin(), unsent_.rend(), eligible);
    return it != unsent_.rend() ? *it : -1;
  }
  const auto it = std::find_if(unsent_.begin(), unsent_.end(), eligible);
  return it != unsent_.end() ? *it : -1;
}

// flush_posted_ folds repeated requests into one posted handler. It is cleared before flush runs
// so that this flush can post the next one; the captured shared pointer keeps the connection alive
// until then.
void QuicConnection::schedule_flush() {
  if (flush_posted_ || released_) return;
  flush_posted_ = true;
  asio::post(server_.socket.get_executor(), [self = shared_from_this()] {
    self->flush_posted_ = false;
    self->flush();
  });
}

void QuicConnection::flush() {
  if (released_) return;
  open_message_streams();
  // A drop frame may just have released the connection.
  if (released_) return;
  if (outbox_ && outbox_->overflowed()) {
    // A client that falls this far behind is cut off, as over WebSocket.
    ngtcp2_ccerr error;
    const std::string_view reason = "too slow";
    ngtcp2_ccerr_set_application_error(
        &error, 0, reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
    close_with(error);
    return;
  }

  const ngtcp2_tstamp ts = quic_now();
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi{};
  const std::size_t max_size =
      std::min(packet_.size(), ngtcp2_conn_get_path_max_tx_udp_payload_size(conn_.get()));
  std::set<std::int64_t> blocked;  // streams flow control holds back in this flush
  int packets = 0;
  while (packets < kPacketsPerFlush) {
    const std::int64_t stream_id = next_stream(blocked);
    const auto found = stream_id >= 0 ? streams_.find(stream_id) : streams_.end();
    OutStream* stream = found != streams_.end() ? &found->second : nullptr;

    std::array<ngtcp2_vec, 2> vecs{};
    std::size_t nvecs = 0;
    // With MORE set, ngtcp2 may keep a packet open and return NGTCP2_ERR_WRITE_MORE, so the next
    // pass can add another stream's bytes to it. A pass with stream -1 and no data finishes the
    // packet.
    std::uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_MORE;
    if (stream) {
      // Skips what ngtcp2 has already taken, across head and body. With a 4-byte head, a 100-byte
      // body and offset 10, the head uses up 4 and is left out, and the body starts at byte 6 with
      // 94 bytes.
      std::size_t skip = stream->offset;
      const auto add = [&](std::string_view bytes) {
        if (skip >= bytes.size()) {
          skip -= bytes.size();
          return;
        }
        vecs[nvecs++] = ngtcp2_vec{
            reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data())) + skip,
            bytes.size() - skip};
        skip = 0;
      };
      add(stream->head);
      if (stream->body) add(*stream->body);
      // ngtcp2 sends FIN only when all the given bytes fit, so the flag can be passed on each
      // attempt.
      if (stream->fin) flags |= NGTCP2_WRITE_STREAM_FLAG_FIN;
    }

    // Stays -1 when no stream data was taken, as distinct from 0, which a lone FIN gives.
    ngtcp2_ssize written = -1;
    const ngtcp2_ssize n =
        ngtcp2_conn_writev_stream(conn_.get(), &ps.path, &pi, packet_.data(), max_size, &written,
                                  flags, stream_id, vecs.data(), nvecs, ts);
    // Look the stream up again rather than trust the pointer across the call.
    const auto it = stream_id >= 0 ? streams_.find(stream_id) : streams_.end();
    stream = it != streams_.end() ? &it->second : nullptr;
    if (stream && written >= 0) {
      // Progress is recorded before n is examined because NGTCP2_ERR_WRITE_MORE also comes with
      // bytes taken; skipping this would send them twice.
      stream->offset += static_cast<std::size_t>(written);
      if (stream->offset == stream->size()) {
        stream->done = true;
        // The time is when ngtcp2 took the last byte, just before the datagram holding it is sent.
        if (!stream->tag.empty()) emit("sent " + stream->tag + " " + std::to_string(unix_micros()));
      } else if (written > 0 && server_.policy.quic_order == QuicSendOrder::round_robin) {
        // The other streams with bytes go first before this one's next packet.
        std::erase(unsent_, stream_id);
        unsent_.push_back(stream_id);
      }
    }
    if (n == NGTCP2_ERR_WRITE_MORE) continue;
    if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
      blocked.insert(stream_id);  // flow control; the client's MAX_DATA or MAX_STREAM_DATA wakes us
      continue;
    }
    if (n == NGTCP2_ERR_STREAM_SHUT_WR || n == NGTCP2_ERR_STREAM_NOT_FOUND) {
      if (stream) stream->done = true;  // the client stopped reading it
      continue;
    }
    if (n < 0) {
      ngtcp2_ccerr error;
      ngtcp2_ccerr_set_liberr(&error, static_cast<int>(n), nullptr, 0);
      close_with(error);
      return;
    }
    // Nothing to send, or congestion control forbids it for now; a later datagram or the timer
    // resumes the work.
    if (n == 0) break;
    send_packet(packet_.data(), static_cast<std::size_t>(n), ps.path);
    ++packets;
  }
  // Told once per burst, and before arm_timer, because pacing can move the next expiry.
  ngtcp2_conn_update_pkt_tx_time(conn_.get(), ts);

  // Streams that still have bytes postpone the close; a later flush checks again.
  if (close_reason_ && unsent_.empty()) {
    ngtcp2_ccerr error;
    ngtcp2_ccerr_set_application_error(
        &error, 0, reinterpret_cast<const std::uint8_t*>(close_reason_->data()),
        close_reason_->size());
    close_with(error);
    return;
  }
  if (packets == kPacketsPerFlush) schedule_flush();
  arm_timer();
}

// UINT64_MAX means ngtcp2 has no deadline pending. Any other expiry is in nanoseconds on the clock
// of quic_now and is read here as a steady_clock time, so the two must share an epoch.
void QuicConnection::arm_timer() {
  const ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(conn_.get());
  if (expiry == UINT64_MAX) {
    timer_.cancel();
    return;
  }
  // Setting a new expiry cancels the pending wait, whose handler then gets an error and returns.
  // The weak pointer keeps a waiting timer from prolonging the connection's life.
  timer_.expires_at(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(expiry))));
  timer_.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->on_timer();
  });
}

void QuicConnection::on_timer() {
  if (released_) return;
  // A failure releases the connection without a close packet, since an idle timeout is silent in
  // QUIC. On success, flush sends whatever has become due and rearms the timer.
  if (const int rv = ngtcp2_conn_handle_expiry(conn_.get(), quic_now()); rv != 0) {
    release(rv == NGTCP2_ERR_IDLE_CLOSE ? "idle" : ngtcp2_strerror(rv));
    return;
  }
  flush();
}

void QuicConnection::on_datagram(const std::uint8_t* data, std::size_t size,
                                 const udp::endpoint& from) {
  if (released_) return;
  remote_ = from;
  ngtcp2_path path{quic_addr(server_.local), quic_addr(remote_), nullptr};
  ngtcp2_pkt_info pi{};
  const int rv = ngtcp2_conn_read_pkt(conn_.get(), &path, &pi, data, size, quic_now());
  if (rv == 0) {
    // The datagram may have acknowledged data or raised a limit, so writing is tried again at
    // once.
    flush();
    return;
  }
  // After the peer's close QUIC allows no more packets, hence release rather than close_with.
  if (rv == NGTCP2_ERR_DRAINING) {
    release("closed by the client");
    return;
  }
  if (rv == NGTCP2_ERR_DROP_CONN) {
    release("dropped by ngtcp2");
    return;
  }
  ngtcp2_ccerr error;
  if (rv == NGTCP2_ERR_CRYPTO) {
    emit("quic-tls-failed " + std::to_string(id_) + " " + ngtcp2_strerror(rv));
    ngtcp2_ccerr_set_tls_alert(&error, ngtcp2_conn_get_tls_alert(conn_.get()), nullptr, 0);
  } else {
    ngtcp2_ccerr_set_liberr(&error, rv, nullptr, 0);
  }
  close_with(error);
}

void QuicConnection::send_packet(const std::uint8_t* data, std::size_t size,
                                 const ngtcp2_path& path) {
  udp::endpoint to;
  // The destination comes from the path ngtcp2 filled in for this packet, not from remote_.
  std::memcpy(to.data(), path.remote.addr, path.remote.addrlen);
  to.resize(path.remote.addrlen);
  boost::system::error_code ignored;  // a lost datagram is QUIC's to repair
  // The call is synchronous, so packet_ can be reused for the next packet as soon as it returns.
  server_.socket.send_to(asio::buffer(data, size), to, 0, ignored);
}

// Sends the close packet at most once and without retry: release follows even when ngtcp2 wrote
// nothing.
void QuicConnection::close_with(const ngtcp2_ccerr& error) {
  if (released_) return;
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi{};
  const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(
      conn_.get(), &ps.path, &pi, packet_.data(), packet_.size(), &error, quic_now());
  if (n > 0) send_packet(packet_.data(), static_cast<std::size_t>(n), ps.path);
  release("closed");
}

void QuicConnection::release(std::string_view why) {
  if (released_) return;
  released_ = true;
  auto keep = shared_from_this();  // the routing table may hold the last reference
  timer_.cancel();
  close_timer_.cancel();
  outbox_.reset();  // the hub stops counting this client
  for (const auto& key : cids_) {
    // An entry is erased only while it still maps to this connection.
    if (auto it = server_.by_cid.find(key); it != server_.by_cid.end() && it->second == keep) {
      server_.by_cid.erase(it);
    }
  }
  cids_.clear();
  emit("quic-closed " + std::to_string(id_) + " " + std::string(why));
}

}  // namespace tickerloom::sim
