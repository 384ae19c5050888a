#pragma once
// Starting the one feed task on the runtime.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "shell/feed_start.hpp"
#include "state/app.hpp"

namespace tickerloom {

// Spawns the feed task for start on the runtime, holding its own reference to the state; it
// runs until the runtime stops, which ends it wherever it waits. The runtime has one thread:
// with a worker per core, every completion of the connection woke another thread, which cost
// the feed a fifth of its time at the market open.
void start_feed(const boost::asio::any_io_executor& runtime, FeedStart start, std::shared_ptr<Shared> state);

}  // namespace tickerloom
