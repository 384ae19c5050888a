#pragma once
// What a connection attempt does with the feed it receives: the client applies it to the
// state, the simulator's recorder writes it to a file.

#include <functional>
#include <string_view>

#include "state/feed_status.hpp"

namespace tickerloom::feed {

// The receiving end of one attempt. Both calls come from the attempt's strand.
struct FeedHandlers {
  std::function<void()> connected;  // the feed is ready: WebSocket upgraded, QUIC key accepted
  // One message text, valid UTF-8; returning false ends the attempt.
  std::function<bool(std::string_view)> message;
  // WebSocket control frames' payloads (pings, a close frame's reason), valid UTF-8; none
  // when the receiver does not want them. They are not messages: they count for nothing.
  std::function<void(std::string_view)> control;
  // QUIC: the attempt's figures, twice a second while it receives; none when unwanted.
  std::function<void(const QuicFeedStats&)> quic_stats;
};

}  // namespace tickerloom::feed
