#pragma once
// The feed connection cycle both transports follow: connected turns false, one attempt runs,
// connected turns false again, a fixed wait, and round again, forever.

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "feed/feed_handlers.hpp"
#include "state/app.hpp"

namespace tickerloom::feed {

// One connection attempt. It sets connected to true itself once the feed is ready, and returns
// when the attempt ends, for whatever reason; its errors are the cycle's to drop.
using FeedAttempt = std::function<boost::asio::awaitable<void>(Shared&)>;

// The client's receiving end: connected sets the state's flag, every message is applied with
// reader (one per connection), which is trimmed after each so a snapshot's megabytes go.
// WebSocket control payloads are messages too.
FeedHandlers apply_to_state(Shared& shared, MessageReader& reader);

// Runs the cycle on its own strand of the caller's executor and never returns, so that any
// number of threads may run that executor: the attempt's sockets and library objects never
// see two handlers at once. The first attempt starts at once; retry_delay follows every one.
boost::asio::awaitable<void> run_connection_cycle(std::shared_ptr<Shared> state,
                                                  std::chrono::milliseconds retry_delay,
                                                  FeedAttempt attempt);

}  // namespace tickerloom::feed
