#pragma once
// The control channel: one command per line on standard input, for tests and experiments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/io_context.hpp>

#include "common/error.hpp"
#include "frame.hpp"
#include "hub.hpp"
#include "server_policy.hpp"

namespace tickerloom::sim {

// Sends a frame to every client (text, binary, bad-utf8, frame, ping, close, drop).
struct SendCommand {
  Frame frame;
};
// Moves one symbol to a price and sends its row at once, tagged for latency measurements.
struct SetPriceCommand {
  std::string sym;
  double price = 0;
  std::optional<std::int64_t> volume;  // the day's volume becomes this too
};
// Sends a fresh snapshot to every client.
struct SnapshotCommand {};
// Sends a new after-hours list to every client.
struct AfterHoursCommand {};
// Changes how new connections are answered.
struct RefuseCommand {
  int status = 0;  // 0: accept again
};
struct StallCommand {
  bool on = false;
};
// Prints the number of connected clients.
struct ClientsCommand {};
// Changes how new QUIC auth lines are answered.
struct AuthCommand {
  AuthReply reply = AuthReply::normal;
};
// Sends count frames of junk to every client at once: texts that are not feed messages and
// binary frames that are not valid UTF-8, none of which may change a client's state.
struct FloodCommand {
  std::size_t count = 0;
};

// Sends count largest frames (2,000,000-byte updates of <prefix>1 to <prefix><count>) to
// every client at once, so that a QUIC client has them all in flight together.
struct BurstCommand {
  std::size_t count = 0;
  std::string prefix;
};
// Changes how QUIC connections send their message streams (order, hold); applies at once.
struct QuicSendCommand {
  std::optional<QuicSendOrder> order;  // set by "quic-order"
  std::optional<bool> hold;            // set by "quic-hold"
};

// One parsed control line.
using ControlCommand =
    std::variant<SendCommand, SetPriceCommand, SnapshotCommand, AfterHoursCommand, RefuseCommand,
                 StallCommand, ClientsCommand, AuthCommand, FloodCommand, BurstCommand,
                 QuicSendCommand>;

// Parses one line (without its line break).
Result<ControlCommand> parse_control_line(std::string_view line);

// Carries out a command; its answer line goes to standard output.
void run_control_command(const ControlCommand& command, Hub& hub, ServerPolicy& policy);

// Reads standard input on a helper thread and runs each line on io's thread; at the end of
// standard input io is stopped.
void start_control_channel(boost::asio::io_context& io, Hub& hub, ServerPolicy& policy);

}  // namespace tickerloom::sim
