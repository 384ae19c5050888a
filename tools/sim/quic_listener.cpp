// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "quic_listener.hpp"

#include <array>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <ngtcp2/ngtcp2.h>

#include "common/asio_no_throw.hpp"
#include "events.hpp"
#include "quic_connection.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;
using udp = asio::ip::udp;

constexpr std::size_t kShortHeaderCidLength = 18;  // the length of every ID the server issues

// Routes one datagram to its connection, or starts a connection for a client's first Initial.
void dispatch(QuicServer& server, const std::uint8_t* data, std::size_t size,
              const udp::endpoint& from) {
  ngtcp2_version_cid vc;
  if (ngtcp2_pkt_decode_version_cid(&vc, data, size, kShortHeaderCidLength) != 0) {
    return;  // garbage, or a version we do not speak: the client's handshake times out
  }
  const std::string key(reinterpret_cast<const char*>(vc.dcid), vc.dcidlen);
  if (const auto it = server.by_cid.find(key); it != server.by_cid.end()) {
    const auto conn = it->second;  // may release itself
    conn->on_datagram(data, size, from);
    return;
  }
  ngtcp2_pkt_hd hd;
  if (ngtcp2_accept(&hd, data, size) != 0) return;
  if (server.policy.stall) {
    // Take the datagrams, never answer; one line per connection attempt, not per resend.
    if (server.stalled.size() > 4096) server.stalled.clear();
    if (server.stalled.insert(key).second) {
      emit("quic-stalled from " + from.address().to_string());
    }
    return;
  }
  auto conn = QuicConnection::accept(server, hd, from);
  if (!conn) return;
  (*conn)->on_datagram(data, size, from);
}

asio::awaitable<void> receive_loop(std::shared_ptr<QuicServer> server) {
  std::array<std::uint8_t, 65536> buffer;
  udp::endpoint from;
  for (;;) {
    auto [ec, n] = co_await server->socket.async_receive_from(asio::buffer(buffer), from, kNoThrow);
    if (ec) {
      if (ec == asio::error::operation_aborted) co_return;
      continue;  // e.g. an ICMP error reported for an earlier send
    }
    dispatch(*server, buffer.data(), n, from);
  }
}

}  // namespace

Result<std::uint16_t> start_quic_listener(asio::io_context& io, Hub& hub,
                                          const ServerPolicy& policy,
                                          const QuicListenConfig& config) {
  auto credentials = load_quic_credentials(config.cert_file, config.key_file);
  if (!credentials) return tl::unexpected(credentials.error());

  boost::system::error_code ec;
  const auto address = asio::ip::make_address(config.host, ec);
  if (ec) return fail("invalid QUIC listen address " + config.host);
  udp::socket socket(io);
  const udp::endpoint endpoint(address, config.port);
  socket.open(endpoint.protocol(), ec);
  if (!ec) socket.bind(endpoint, ec);
  if (ec) return fail("cannot listen for QUIC on " + config.host + ": " + ec.message());
  const udp::endpoint local = socket.local_endpoint();

  auto server = std::make_shared<QuicServer>(QuicServer{std::move(socket), local, hub, policy,
                                                        config.rules, std::move(*credentials),
                                                        {}, {}, 1});
  asio::co_spawn(io, receive_loop(std::move(server)), asio::detached);
  return local.port();
}

}  // namespace tickerloom::sim
