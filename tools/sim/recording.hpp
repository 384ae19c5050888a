#pragma once
// Recordings of a feed: plain JSON lines, one received message per line with the time it
// arrived, {"time_us":<microseconds since the Unix epoch>,"text":<the message text as a JSON
// string>}. Lines can be cut, joined and shared with ordinary text tools.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace tickerloom::sim {

// One recorded message.
struct RecordedMessage {
  std::int64_t time_us = 0;  // arrival, microseconds since the Unix epoch
  std::string text;          // the message text exactly as received

  bool operator==(const RecordedMessage&) const = default;
};

// The line for one message, line feed included.
std::string recording_line(const RecordedMessage& message);

// Reads one line (without its line feed). Other members are ignored, so later versions can
// add some.
Result<RecordedMessage> parse_recording_line(std::string_view line);

// Reads a whole recording; blank lines are skipped. Errors name the file and line.
Result<std::vector<RecordedMessage>> load_recording(const std::string& path);

}  // namespace tickerloom::sim
