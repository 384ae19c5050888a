#pragma once
// The WebSocket feed task: connect, stream messages into the state, retry forever.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "common/error.hpp"
#include "feed/feed_handlers.hpp"
#include "state/app.hpp"

namespace tickerloom::feed {

// The largest message read, with room for any real market's snapshot (about 250 bytes a
// symbol). A longer message ends the connection like any other read error, and is never
// buffered past this size.
inline constexpr std::size_t kMaxWsMessage = 64 * 1024 * 1024;

// Timings of the connection cycle; the defaults are the production values.
struct WsClientOptions {
  std::chrono::milliseconds retry_delay{5000};   // fixed wait after every failed or lost connection
  std::chrono::milliseconds step_timeout{10000};  // limit for each of TCP connect, TLS and upgrade
  // Nothing at all from the server for this long ends the connection; a ping goes out once
  // half of it has passed, so a server that answers pings is kept. 0: no limit.
  std::chrono::milliseconds idle_timeout{30000};
};

// One connection attempt to url (ws:// or wss://): connect, TLS with the system's trust store
// and the host checked, upgrade, then every message to feed until the connection ends or the
// handler stops it. Returns what ended it in the user's words ("connection refused by
// 127.0.0.1:8765", "the server closed the connection (1000 bye)"), never holding the URL's
// query or its api_key values. Must run on a strand.
boost::asio::awaitable<Error> ws_read_feed(const std::string& url, const WsClientOptions& options,
                                           const FeedHandlers& feed);

// Runs the feed connection cycle on url (ws:// or wss://) and never returns: connected is
// false except while a connection is streaming, every received message text goes to
// apply_ws_message before the next read, nothing is written but the pings that check a
// quiet server (and Beast's answers to the server's pings). The loop runs on its own
// strand of the caller's executor, so any number of threads may run that executor. Tests
// pass shorter timings.
boost::asio::awaitable<void> ws_consumer_loop(std::string url, std::shared_ptr<Shared> state,
                                              WsClientOptions options = {});

}  // namespace tickerloom::feed
