#pragma once
// The simulator's command line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tickerloom::sim {

// Everything the command line sets; defaults are the values --help shows.
struct SimOptions {
  std::string host = "127.0.0.1";      // listen address
  std::uint16_t port = 8765;           // 0 lets the system pick a free port
  std::string cert_file;               // PEM certificate chain; with key_file, serve wss
  std::string key_file;                // PEM private key
  std::optional<std::string> api_key;  // required api_key (WebSocket query, QUIC auth line)
  std::optional<std::string> quic_host;  // set: also serve QUIC on this address
  std::uint16_t quic_port = 0;           // UDP port of the QUIC listener; 0: any free port
  std::size_t symbols = 600;           // market size
  double rate = 5.0;                   // update messages per second; 0 turns them off
  std::size_t batch = 25;              // rows per update message
  double clock = 9.75 * 3600;          // market time at start, seconds since midnight (09:45)
  double speed = 1.0;                  // market seconds per real second
  double afterhours_every = 30.0;      // seconds between after-hours lists; 0: on connect only
  double ping_every = 15.0;            // seconds between ping messages; 0: none
  std::optional<std::uint64_t> seed;   // random seed; absent: a fresh one each run
  bool control = false;                // read control commands on standard input
  std::size_t close_after = 0;         // close each connection after this many messages; 0: never
  int refuse_status = 0;               // answer every upgrade with this HTTP status; 0: accept
  bool stall = false;                  // accept TCP connections and never answer
  bool binary = false;                 // send feed messages as binary frames
  std::size_t invalid_every = 0;       // one invalid text after every N messages; 0: never
  std::size_t fragment = 0;            // WebSocket frames of at most this many payload bytes; 0: a frame a message
  std::string replay;                  // set: serve this recording instead of the market
  std::string record_from;             // set (or quic_url): record this feed instead of serving
  std::string protocol = "ws";         // the recorded feed's transport: "ws" or "quic"
  std::string quic_url;                // the recorded QUIC feed, quic://HOST:PORT
  std::string out;                     // the recording's file
  double duration = 0;                 // seconds to record; 0: until SIGINT or SIGTERM
};

// What to do instead of running: print text and exit with status.
struct SimExit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// Parses the arguments (element 0 is the program path).
std::variant<SimOptions, SimExit> parse_sim_args(std::span<const std::string_view> argv);

// The --help text.
std::string sim_help_text();

}  // namespace tickerloom::sim
