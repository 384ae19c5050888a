#pragma once
// The QUIC transport of the simulator: one UDP socket, TLS 1.3 with ALPN "marrowtip-scanner",
// an auth line on the client's bidirectional stream, one unidirectional stream per message.

#include <cstdint>
#include <string>

#include <boost/asio/io_context.hpp>

#include "common/error.hpp"
#include "hub.hpp"
#include "outbox.hpp"
#include "server_policy.hpp"

namespace tickerloom::sim {

// Where and how to listen.
struct QuicListenConfig {
  std::string host;        // listen address (an IP literal)
  std::uint16_t port = 0;  // 0: any free port
  std::string cert_file;   // PEM chain the server presents
  std::string key_file;    // PEM key for cert_file
  OutboxRules rules;       // fault modes for every connection
};

// Binds the UDP socket and starts serving on io; gives the bound port. hub and policy must
// outlive io's run.
Result<std::uint16_t> start_quic_listener(boost::asio::io_context& io, Hub& hub,
                                          const ServerPolicy& policy,
                                          const QuicListenConfig& config);

}  // namespace tickerloom::sim
