#pragma once
// One thing to send to a client, independent of the transport.

#include <memory>
#include <string>

namespace tickerloom::sim {

// What a frame is; text and binary frames are the feed messages.
enum class FrameKind {
  text,    // a feed message as a text frame
  binary,  // a feed message as a binary frame
  ping,    // a WebSocket ping carrying the payload
  close,   // a close frame (1000) with the payload as its reason; ends the connection
  drop,    // close the socket without a close frame
  raw,     // QUIC only: the exact bytes of one message stream; WebSocket clients skip it
};

// A frame queued for one or more clients; the payload is shared between them.
struct Frame {
  FrameKind kind = FrameKind::text;
  std::shared_ptr<const std::string> payload;  // never null
  std::string tag;                             // when set, printed as "sent <tag> <micros>"
};

// Builds a frame that owns its payload.
inline Frame make_frame(FrameKind kind, std::string payload, std::string tag = {}) {
  return Frame{kind, std::make_shared<const std::string>(std::move(payload)), std::move(tag)};
}

}  // namespace tickerloom::sim
