/*
 * Checks how the start arguments are turned into a feed: which transport is chosen, and what
 * address and key it gets. QUIC receives the key as a separate value, while the WebSocket feed
 * gets it inside the address built by ws_connection_url.
 */
#include "shell/feed_start.hpp"

#include <gtest/gtest.h>

namespace tickerloom {
namespace feed_start_test {

TEST(FeedStart, ProtocolSelectsTheTransport) {
  Args args{"wss://h/api", 50, "quic", "quic://h:4433", std::nullopt};
  // A missing key reaches the QUIC feed as an empty string.
  EXPECT_EQ(choose_feed(args), FeedStart(QuicFeedStart{"quic://h:4433", ""}));
  args.api_key = "k";
  EXPECT_EQ(choose_feed(args), FeedStart(QuicFeedStart{"quic://h:4433", "k"}));
  // Only the exact lower-case text selects QUIC. Other spellings, a trailing blank and an empty
  // text all fall back to WebSocket.
  for (const char* other : {"QUIC", "Quic", "ws", "", "quic "}) {
    SCOPED_TRACE(other);
    args.protocol = other;
    EXPECT_EQ(choose_feed(args), FeedStart(WsFeedStart{"wss://h/api?api_key=k"}));
  }
}

TEST(FeedStart, ConnectionUrlAppendsTheKey) {
  struct Case {
    const char* name;
    const char* url;
    // No key and an empty key differ: the first leaves the address alone, the second still appends
    // "api_key=".
    std::optional<std::string> key;
    const char* expected;
  };
  const Case cases[] = {
      {"no key leaves the url", "wss://h/api", std::nullopt, "wss://h/api"},
      {"first query parameter", "wss://h/api", "abc123", "wss://h/api?api_key=abc123"},
      {"existing query", "wss://h/api?x=1", "abc", "wss://h/api?x=1&api_key=abc"},
      {"question mark anywhere", "wss://h/a?", "abc", "wss://h/a?&api_key=abc"},
      {"empty key", "wss://h/api", "", "wss://h/api?api_key="},
      {"unreserved characters stay", "ws://h/", "A-z_0.9~", "ws://h/?api_key=A-z_0.9~"},
      {"separators are encoded", "ws://h/", "a&b=c#d", "ws://h/?api_key=a%26b%3Dc%23d"},
      {"blank and percent are encoded", "ws://h/", "a b%", "ws://h/?api_key=a%20b%25"},
      {"utf-8 bytes are encoded", "ws://h/", "\xc3\xa9", "ws://h/?api_key=%C3%A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ws_connection_url(c.url, c.key), c.expected);
  }
}

}  // namespace
}  // namespace tickerloom
