#pragma once
// The QUIC feed task: connect, authenticate with the API key, take one message per
// server-opened stream into the state, retry forever.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "common/error.hpp"
#include "feed/feed_handlers.hpp"
#include "feed/quic_options.hpp"
#include "state/app.hpp"

namespace tickerloom::feed {

class QuicConnection;

// Runs the feed connection cycle with QUIC attempts and never returns: connected is false
// except between an accepted authentication and the end of that attempt; every message goes
// to apply_ws_message in the order the server opened its stream; 5 s between attempts. Runs
// on its own strand of the caller's executor. Tests pass shorter timings.
boost::asio::awaitable<void> quic_consumer_loop(std::string url, std::string api_key,
                                                std::shared_ptr<Shared> state,
                                                QuicClientOptions options = {});

// One attempt: set-up, authentication, then every message to feed, in the order the server
// opened its streams, until the connection ends or the handler stops it. Returns what ended
// it. Must run on a strand.
boost::asio::awaitable<Error> quic_read_feed(const std::string& url, const std::string& api_key,
                                             const QuicClientOptions& options,
                                             const FeedHandlers& feed);

// One attempt: set-up, authentication, then messages until the connection ends. Returns the
// error that ended it (the message loop has no other way out). Must run on a strand.
boost::asio::awaitable<Error> quic_connect_and_consume(const std::string& url,
                                                       const std::string& api_key, Shared& shared,
                                                       const QuicClientOptions& options);

// Reads the authentication response line from the connection's bidirectional stream, one
// byte at a time up to the line feed.
boost::asio::awaitable<Result<std::string>> quic_read_line(QuicConnection& connection);

}  // namespace tickerloom::feed
