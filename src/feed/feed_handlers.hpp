#pragma once
// What a connection attempt does with the feed it receives: the client applies it to the
// state, the simulator's recorder writes it to a file.

#include <functional>
#include <string_view>

namespace tickerloom::feed {

// The receiving end of one attempt. Both calls come from the attempt's strand.
struct FeedHandlers {
  std::function<void()> connected;  // the feed is ready: WebSocket upgraded, QUIC key accepted
  // One message text, valid UTF-8; returning false ends the attempt.
  std::function<bool(std::string_view)> message;
  // WebSocket: ping payloads and close reasons go to message too, as the client wants them.
  bool control_payloads = false;
};

}  // namespace tickerloom::feed
