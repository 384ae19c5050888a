#pragma once
// Which feed task start-up launches, and with what.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/options.hpp"

#include "feed/ws_url.hpp"

namespace tickerloom {

// The WebSocket task gets the connection URL with the key already in its query.
struct WsFeedStart {
  std::string url;
  bool operator==(const WsFeedStart&) const = default;
};

// The QUIC task gets the endpoint URL and the key (empty when none was given).
struct QuicFeedStart {
  std::string url;
  std::string api_key;
  bool operator==(const QuicFeedStart&) const = default;
};

using FeedStart = std::variant<WsFeedStart, QuicFeedStart>;

// The WebSocket URL with the API key (see feed/ws_url.hpp).
using feed::ws_connection_url;

// Only the exact text "quic" selects QUIC; any other protocol text selects WebSocket.
FeedStart choose_feed(const Args& args);

}  // namespace tickerloom
