#pragma once
// Starting the one feed task on the runtime.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "shell/feed_start.hpp"
#include "state/app.hpp"

namespace tickerloom {

// Spawns the feed task for start on the runtime, detached, holding its own reference
// to the state. Nobody waits for it; it ends when the runtime shuts down.
void start_feed(const boost::asio::any_io_executor& runtime, FeedStart start, std::shared_ptr<Shared> state);

}  // namespace tickerloom
