#pragma once
// One QUIC connection attempt's transport: a UDP socket bound to 0.0.0.0:0, a timer for the
// library's expiry, the TLS session, the ngtcp2 connection and the streams' bookkeeping, all
// owned by one object and used from one strand. The library does no I/O; this object feeds
// it datagrams and the clock and sends what it writes. The driving lives in
// quic_connection.cpp, the library's callbacks and the stream bookkeeping they feed in
// quic_callbacks.cpp.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include "common/error.hpp"
#include "state/feed_status.hpp"
#include "feed/quic_options.hpp"
#include "feed/quic_streams.hpp"
#include "feed/quic_tls.hpp"
#include "feed/quic_url.hpp"

namespace tickerloom::feed {

// The transport of one attempt. Create it, drive the handshake, write the authentication
// line, then drive until the stream logic has what it waits for or the connection ends.
class QuicConnection : private QuicStreamControl {
 public:
  // Binds the socket, sets up TLS and the connection; sends nothing yet. executor must be a
  // strand (or otherwise never run two handlers at once).
  static Result<std::unique_ptr<QuicConnection>> create(const boost::asio::any_io_executor& executor,
                                                        const QuicTarget& target,
                                                        const QuicClientOptions& options);

  // Sends a close to the server when the connection is still open, then frees the
  // connection before the socket.
  ~QuicConnection() override;
  QuicConnection(const QuicConnection&) = delete;
  QuicConnection& operator=(const QuicConnection&) = delete;

  // Drives the connection until the handshake has completed (certificate and ALPN checked).
  boost::asio::awaitable<Result<void>> handshake();

  // Opens the bidirectional stream and queues line on it; the stream is never finished.
  // The bytes go out as the connection drives.
  Result<void> open_response_stream(std::string line);

  // Drives packets and timers until done() holds (it is asked before every wait, after the
  // input has been taken in) or the connection ends, whose error text is returned.
  boost::asio::awaitable<Result<void>> drive(const std::function<bool()>& done);

  // Makes drive ask done() at least once per period even on a quiet link (zero: only when
  // something happens), for figures reported now and then.
  void wake_at_least_every(std::chrono::milliseconds period) { wake_every_ = period; }

  // The streams' bytes and the response line.
  FeedStreams& streams() { return streams_; }

  // The attempt's figures so far: the library's smoothed round trip, the datagrams this
  // object sent and took in, and the streams' counts. ngtcp2 1.11 counts no lost packets.
  QuicFeedStats stats() const;

 private:
  struct ConnFree {
    void operator()(ngtcp2_conn* conn) const { ngtcp2_conn_del(conn); }
  };

  QuicConnection(const boost::asio::any_io_executor& executor, const QuicTarget& target,
                 std::chrono::milliseconds gap_wait);
  Result<void> start(const QuicClientOptions& options);

  // Feeds one datagram to the library.
  Result<void> read_datagram(std::size_t size);
  // Writes and sends packets until the library has nothing more to send.
  Result<void> write_packets();
  // Arms the timer for the library's next expiry.
  void arm_timer();
  // Ends the connection with the library's error rv: remembers the text and the close code.
  Error connection_error(int rv);
  // The server as its URL names it, for texts: "feed.host:4433".
  std::string address_text() const;
  // The TLS alert the handshake failed with, in words.
  std::string alert_text();

  // QuicStreamControl: flow-control credit and stream release.
  void consumed(std::int64_t id, std::size_t n) override;
  void discarded(std::size_t n) override;
  void release(std::int64_t id) override;
  void give_up(std::int64_t id) override;
  // Raises the server's stream limit once a stream is both closed in the library and released.
  void mark_uni_stream(std::int64_t id, unsigned bit);

  // The library's callback table: its TLS helpers and the callbacks below.
  static ngtcp2_callbacks library_callbacks() noexcept;
  // Fills dest with random bytes from GnuTLS (zeros should its generator fail).
  static void random_bytes(std::uint8_t* dest, std::size_t size) noexcept;

  // Library callbacks; user_data is this object.
  static void on_rand(std::uint8_t* dest, std::size_t size, const ngtcp2_rand_ctx*) noexcept;
  static int on_new_connection_id(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token,
                                  std::size_t size, void*) noexcept;
  static int on_stream_open(ngtcp2_conn*, std::int64_t id, void* self) noexcept;
  static int on_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t id, std::uint64_t,
                            const std::uint8_t* data, std::size_t size, void* self,
                            void*) noexcept;
  static int on_stream_close(ngtcp2_conn*, std::uint32_t, std::int64_t id, std::uint64_t,
                             void* self, void*) noexcept;
  static int on_stream_reset(ngtcp2_conn*, std::int64_t id, std::uint64_t, std::uint64_t,
                             void* self, void*) noexcept;
  static int on_handshake_completed(ngtcp2_conn*, void* self) noexcept;
  static int on_verify_certificate(gnutls_session_t session) noexcept;
  static ngtcp2_conn* get_conn(ngtcp2_crypto_conn_ref* ref) noexcept;

  // Declared in release order reversed: the connection goes before the TLS session, and
  // everything before the socket.
  boost::asio::ip::udp::socket socket_;      // bound to 0.0.0.0:0, connected to the server
  boost::asio::steady_timer timer_;          // the library's next expiry
  boost::asio::ip::udp::endpoint local_;     // the socket's address, for the packet path
  boost::asio::ip::udp::endpoint remote_;    // the server
  std::string server_name_;                  // the name the certificate must carry
  bool name_is_ip_ = false;                  // server_name_ is an address literal
  std::shared_ptr<const QuicServerVerifier> verifier_;  // checks the server's chain
  QuicTlsSession tls_;                                  // the GnuTLS client session
  ngtcp2_crypto_conn_ref conn_ref_{};                   // how ngtcp2's TLS glue finds conn_
  std::unique_ptr<ngtcp2_conn, ConnFree> conn_;         // the QUIC connection
  FeedStreams streams_;                                 // what the streams carry
  std::unordered_map<std::int64_t, unsigned> uni_state_;  // server streams: kClosed/kReleased bits
  std::unordered_set<std::int64_t> given_up_;  // skipped IDs whose stream credit went back early
  std::int64_t response_id_ = -1;      // the client's bidirectional stream, once opened
  std::string auth_line_;              // bytes to write on it; alive until the attempt ends
  std::size_t auth_written_ = 0;       // how much of auth_line_ the library has taken
  bool handshake_done_ = false;        // the handshake completed and was accepted
  std::string tls_error_;              // why the certificate or ALPN check refused, if it did
  std::chrono::milliseconds handshake_timeout_{};  // the handshake's limit, for its time-out text
  ngtcp2_ccerr close_error_{};         // what the close sent at the end carries
  std::chrono::milliseconds wake_every_{0};  // the longest drive waits without asking done()
  std::uint64_t packets_sent_ = 0;      // datagrams sent
  std::uint64_t packets_received_ = 0;  // datagrams taken in
  std::array<std::uint8_t, 65536> rx_{};  // one received datagram
  std::array<std::uint8_t, 1500> tx_{};   // one packet to send
};

}  // namespace tickerloom::feed
