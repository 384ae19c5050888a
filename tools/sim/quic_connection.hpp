#pragma once
// One QUIC client of the simulator: its ngtcp2 connection and TLS session, the auth exchange
// on the client's bidirectional stream, and one unidirectional stream per feed message.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include "common/error.hpp"
#include "hub.hpp"
#include "outbox.hpp"
#include "quic_tls.hpp"
#include "quic_wire.hpp"
#include "server_policy.hpp"

namespace tickerloom::sim {

class QuicConnection;

// What all connections of one QUIC listener share; lives as long as the listener.
struct QuicServer {
  boost::asio::ip::udp::socket socket;      // the one UDP socket
  boost::asio::ip::udp::endpoint local;     // its bound address
  Hub& hub;
  const ServerPolicy& policy;
  OutboxRules rules;                        // fault modes for every connection
  QuicCredentials credentials;              // certificate and key
  std::map<std::string, std::shared_ptr<QuicConnection>> by_cid;  // routes datagrams
  std::set<std::string> stalled;            // first IDs of attempts seen while stalling
  std::uint64_t next_id = 1;                // number of the next connection, for event lines
};

// ngtcp2's clock: steady time in nanoseconds, so its expiry times map onto steady_timer.
inline ngtcp2_tstamp quic_now() {
  return static_cast<ngtcp2_tstamp>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// An Asio UDP endpoint as ngtcp2 sees an address; valid as long as the endpoint.
inline ngtcp2_addr quic_addr(const boost::asio::ip::udp::endpoint& e) {
  return ngtcp2_addr{const_cast<sockaddr*>(e.data()), static_cast<ngtcp2_socklen>(e.size())};
}

// Releases an ngtcp2 connection.
struct NgtcpConnDeleter {
  void operator()(ngtcp2_conn* c) const { ngtcp2_conn_del(c); }
};

// A server-side connection; owned by the routing table of its QuicServer.
class QuicConnection : public std::enable_shared_from_this<QuicConnection> {
 public:
  // Accepts the client's first Initial packet (already checked by ngtcp2_accept) and registers
  // the connection under its connection IDs.
  static Result<std::shared_ptr<QuicConnection>> accept(QuicServer& server, const ngtcp2_pkt_hd& hd,
                                                        const boost::asio::ip::udp::endpoint& from);

  ~QuicConnection();
  QuicConnection(const QuicConnection&) = delete;
  QuicConnection& operator=(const QuicConnection&) = delete;

  // Feeds one datagram to the connection and sends whatever is due.
  void on_datagram(const std::uint8_t* data, std::size_t size,
                   const boost::asio::ip::udp::endpoint& from);

 private:
  // Bytes of one stream the server writes; they stay here until the stream has closed, since
  // ngtcp2 may send them again.
  struct OutStream {
    std::string head;                            // owned bytes, sent first
    std::shared_ptr<const std::string> body;     // shared payload after head; may be null
    std::size_t offset = 0;                      // bytes handed to ngtcp2 so far
    bool fin = true;                             // end the stream after the bytes
    bool done = false;                           // all bytes (and the end) handed over
    std::string tag;                             // "sent" line to print once handed over
    std::size_t size() const { return head.size() + (body ? body->size() : 0); }
  };

  QuicConnection(QuicServer& server, std::uint64_t id);

  static ngtcp2_conn* get_conn(ngtcp2_crypto_conn_ref* ref);
  static int on_recv_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t stream_id,
                                 std::uint64_t offset, const std::uint8_t* data, std::size_t size,
                                 void* user_data, void* stream_user_data);
  static int on_stream_close(ngtcp2_conn*, std::uint32_t flags, std::int64_t stream_id,
                             std::uint64_t app_error_code, void* user_data, void* stream_user_data);
  static int on_handshake_completed(ngtcp2_conn*, void* user_data);
  static int on_new_connection_id(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token,
                                  std::size_t cidlen, void* user_data);
  static int on_remove_connection_id(ngtcp2_conn*, const ngtcp2_cid* cid, void* user_data);

  void take_auth_bytes(std::int64_t stream_id, const std::uint8_t* data, std::size_t size);
  void answer_auth(std::int64_t stream_id, AuthVerdict verdict);
  void open_message_streams();
  void queue_stream(std::int64_t id, OutStream stream);
  void flush();
  // The stream whose bytes go out next under the server's send order, or -1 when none may.
  std::int64_t next_stream(const std::set<std::int64_t>& blocked);
  void schedule_flush();
  void arm_timer();
  void on_timer();
  void send_packet(const std::uint8_t* data, std::size_t size, const ngtcp2_path& path);
  void close_with(const ngtcp2_ccerr& error);
  void release(std::string_view why);
  void add_cid(const ngtcp2_cid& cid);

  QuicServer& server_;
  std::uint64_t id_;                               // for event lines
  ngtcp2_crypto_conn_ref conn_ref_{};              // how GnuTLS hooks find conn_
  QuicSession session_;
  std::unique_ptr<ngtcp2_conn, NgtcpConnDeleter> conn_;
  boost::asio::ip::udp::endpoint remote_;          // the client's address of the last datagram
  boost::asio::steady_timer timer_;                // fires at ngtcp2's next expiry
  boost::asio::steady_timer close_timer_;          // ends the connection after a rejection
  std::vector<std::string> cids_;                  // routing keys registered for this connection
  std::string auth_line_;                          // auth bytes received so far
  bool auth_done_ = false;                         // the auth line has been answered
  std::shared_ptr<Outbox> outbox_;                 // set once the client is fed
  std::map<std::int64_t, OutStream> streams_;      // open streams the server writes on
  std::deque<std::int64_t> unsent_;                // streams with bytes not yet handed over
  std::optional<std::string> close_reason_;        // close once unsent_ is empty
  bool flush_posted_ = false;
  bool released_ = false;
  std::vector<std::uint8_t> packet_;               // one outgoing datagram
};

}  // namespace tickerloom::sim
