#pragma once
// How a listener treats new connections; the control channel may change it while running.

#include <optional>
#include <string>

#include "quic_wire.hpp"

namespace tickerloom::sim {

// How a QUIC connection hands its message streams' bytes to the network.
enum class QuicSendOrder {
  in_order,      // each stream whole, in the order the streams were opened
  round_robin,   // one packet from each stream that has bytes, in turn
  newest_first,  // the most recently opened stream's bytes first
};

// Read by every transport at each new connection.
struct ServerPolicy {
  std::optional<std::string> api_key;  // required api_key query value
  int refuse_status = 0;               // nonzero: answer upgrades with this HTTP status
  bool stall = false;                  // accept connections and never answer
  AuthReply auth_reply = AuthReply::normal;  // how QUIC auth lines are answered
  QuicSendOrder quic_order = QuicSendOrder::in_order;  // read at every QUIC flush
  bool quic_hold = false;  // QUIC message streams are opened but none of their bytes sent
};

}  // namespace tickerloom::sim
