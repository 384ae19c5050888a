#pragma once
// How a listener treats new connections; the control channel may change it while running.

#include <optional>
#include <string>

#include "quic_wire.hpp"

namespace tickerloom::sim {

// Read by every transport at each new connection.
struct ServerPolicy {
  std::optional<std::string> api_key;  // required api_key query value
  int refuse_status = 0;               // nonzero: answer upgrades with this HTTP status
  bool stall = false;                  // accept connections and never answer
  AuthReply auth_reply = AuthReply::normal;  // how QUIC auth lines are answered
};

}  // namespace tickerloom::sim
