#pragma once
// Starting the one feed task on the runtime.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "shell/feed_start.hpp"
#include "state/app.hpp"

namespace boost::asio {
class io_context;
}

namespace tickerloom {

// The running feed task. Destroying the handle ends the task wherever it waits and frees the
// runtime's worker thread that drives it.
class FeedTask {
 public:
  explicit FeedTask(std::shared_ptr<boost::asio::io_context> loop);
  ~FeedTask();
  FeedTask(const FeedTask&) = delete;
  FeedTask& operator=(const FeedTask&) = delete;

 private:
  std::shared_ptr<boost::asio::io_context> loop_;
};

// Spawns the feed task for start, holding its own reference to the state. Its I/O runs on an
// event loop of its own that one worker thread of the runtime drives: a connection shared by
// all the runtime's workers woke another thread for every completion, which cost the feed a
// fifth of its time at the market open.
[[nodiscard]] FeedTask start_feed(const boost::asio::any_io_executor& runtime, FeedStart start,
                                  std::shared_ptr<Shared> state);

}  // namespace tickerloom
