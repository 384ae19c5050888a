#pragma once
// The WebSocket transport of the simulator: ws, or wss with a certificate.

#include <cstdint>
#include <string>

#include <boost/asio/io_context.hpp>

#include "common/error.hpp"
#include "hub.hpp"
#include "outbox.hpp"
#include "server_policy.hpp"

namespace tickerloom::sim {

// Where and how to listen.
struct WsListenConfig {
  std::string host;       // listen address (an IP literal)
  std::uint16_t port = 0;  // 0: any free port
  std::string cert_file;   // PEM chain; empty: plain ws
  std::string key_file;    // PEM key for cert_file
  OutboxRules rules;       // fault modes for every connection
};

// Opens the listening socket and starts accepting on io; gives the bound port. hub and policy
// must outlive io's run.
Result<std::uint16_t> start_ws_listener(boost::asio::io_context& io, Hub& hub,
                                        const ServerPolicy& policy, const WsListenConfig& config);

}  // namespace tickerloom::sim
