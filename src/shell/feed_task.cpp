#include "shell/feed_task.hpp"

#include <variant>

// g++ 12 reports a false -Wmismatched-new-delete on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "feed/ws_client.hpp"

namespace tickerloom {

void start_feed(const boost::asio::any_io_executor& runtime, FeedStart start, std::shared_ptr<Shared> state) {
  if (auto* ws = std::get_if<WsFeedStart>(&start)) {
    boost::asio::co_spawn(runtime, feed::ws_consumer_loop(std::move(ws->url), std::move(state)),
                          boost::asio::detached);
    return;
  }
  // The QUIC transport is not part of this build yet: the state stays "Disconnected".
  (void)state;
}

}  // namespace tickerloom
