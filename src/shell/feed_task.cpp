/*
 * Launches the one feed coroutine that the start variant selects and leaves it running detached,
 * with no handle to it kept.
 */
#include "shell/feed_task.hpp"

#include <variant>

// g++ 12 reports a false -Wmismatched-new-delete on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "feed/quic_client.hpp"
#include "feed/ws_client.hpp"

namespace tickerloom {

void start_feed(const boost::asio::any_io_executor& runtime, FeedStart start, std::shared_ptr<Shared> state) {
  if (auto* ws = std::get_if<WsFeedStart>(&start)) {
    // The loop takes both arguments by value, so the coroutine owns them after start is gone.
    boost::asio::co_spawn(runtime, feed::ws_consumer_loop(std::move(ws->url), std::move(state)),
                          boost::asio::detached);
    return;
  }
  // With two alternatives and the first ruled out, start holds this one.
  auto& quic = std::get<QuicFeedStart>(start);
  boost::asio::co_spawn(runtime,
                        feed::quic_consumer_loop(std::move(quic.url), std::move(quic.api_key), std::move(state)),
                        boost::asio::detached);
}

}  // namespace tickerloom
