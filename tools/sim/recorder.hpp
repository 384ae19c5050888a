#pragma once
// Recording a live feed: tickerloom-sim as a feed client that writes every message it
// receives to a recording (recording.hpp).

#include <optional>
#include <string>

namespace tickerloom::sim {

// What --record-from / --out and their companions set.
struct RecordOptions {
  std::string url;                     // ws://, wss:// or (with quic) quic://HOST:PORT
  bool quic = false;                   // connect over QUIC
  std::optional<std::string> api_key;  // sent as the client sends it; never recorded
  std::string out;                     // the recording's file, replaced if it exists
  double duration = 0;                 // seconds to record; 0: until SIGINT or SIGTERM
};

// Records until the duration has passed or SIGINT/SIGTERM arrives, reconnecting 5 s after
// a lost or failed connection like the client. Prints event lines on standard output; gives
// the exit status: 1 when the file cannot be written or nothing was recorded (then the
// last attempt's reason goes out as "record-failed REASON" and on standard error).
int run_recorder(const RecordOptions& options);

}  // namespace tickerloom::sim
