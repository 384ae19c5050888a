#include "shell/feed_task.hpp"

namespace tickerloom {

void start_feed(const boost::asio::any_io_executor& runtime, FeedStart start, std::shared_ptr<Shared> state) {
  // The WebSocket and QUIC consumer loops are spawned here once they exist.
  (void)runtime;
  (void)start;
  (void)state;
}

}  // namespace tickerloom
