#include "shell/feed_task.hpp"

#include <variant>

// g++ 12 reports a false -Wmismatched-new-delete on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "feed/quic_client.hpp"
#include "feed/ws_client.hpp"

namespace tickerloom {

FeedTask::FeedTask(std::shared_ptr<boost::asio::io_context> loop) : loop_(std::move(loop)) {}

FeedTask::~FeedTask() { loop_->stop(); }

FeedTask start_feed(const boost::asio::any_io_executor& runtime, FeedStart start, std::shared_ptr<Shared> state) {
  auto loop = std::make_shared<boost::asio::io_context>(1);  // one thread runs it
  if (auto* ws = std::get_if<WsFeedStart>(&start)) {
    boost::asio::co_spawn(*loop, feed::ws_consumer_loop(std::move(ws->url), std::move(state)),
                          boost::asio::detached);
  } else {
    auto& quic = std::get<QuicFeedStart>(start);
    boost::asio::co_spawn(*loop,
                          feed::quic_consumer_loop(std::move(quic.url), std::move(quic.api_key),
                                                   std::move(state)),
                          boost::asio::detached);
  }
  // The worker keeps the loop alive until it returns; the task's frame goes with the loop.
  boost::asio::post(runtime, [loop] { loop->run(); });
  return FeedTask(std::move(loop));
}

}  // namespace tickerloom
