#pragma once
// The feed connection cycle both transports follow: connected turns false, one attempt runs,
// connected turns false again, a fixed wait, and round again, forever.

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "common/error.hpp"
#include "feed/feed_handlers.hpp"
#include "state/app.hpp"

namespace tickerloom::feed {

// One connection attempt. It sets connected to true itself once the feed is ready, and returns
// what ended it, in the user's words, which the cycle keeps in the state for the feed overlay.
using FeedAttempt = std::function<boost::asio::awaitable<Error>(Shared&)>;

// The client's receiving end: connected sets the state's flag, every message is applied with
// reader (one per connection), which is trimmed after each so a snapshot's megabytes go.
// WebSocket control payloads are applied too, but not counted as messages; QUIC figures go
// to the state as the attempt reports them.
FeedHandlers apply_to_state(Shared& shared, MessageReader& reader);

// Runs the cycle on its own strand of the caller's executor and never returns, so that any
// number of threads may run that executor: the attempt's sockets and library objects never
// see two handlers at once. The first attempt starts at once; retry_delay follows every one.
boost::asio::awaitable<void> run_connection_cycle(std::shared_ptr<Shared> state,
                                                  std::chrono::milliseconds retry_delay,
                                                  FeedAttempt attempt);

}  // namespace tickerloom::feed
