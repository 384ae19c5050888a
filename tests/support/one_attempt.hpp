#pragma once
// One feed connection attempt (ws_read_feed or quic_read_feed) run on a thread of its own,
// with the moments it connected and ended and the text it ended with.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "common/error.hpp"
#include "feed/feed_handlers.hpp"

namespace tickerloom::test {

// Runs one attempt to its end; the destructor stops it if it is still running.
class OneAttempt {
 public:
  using Clock = std::chrono::steady_clock;
  // The attempt, given the handlers it must call; whatever it refers to must outlive this.
  using Run = std::function<boost::asio::awaitable<Error>(const feed::FeedHandlers&)>;

  // Starts run at once on a strand of a one-thread io_context.
  explicit OneAttempt(Run run);
  ~OneAttempt();
  OneAttempt(const OneAttempt&) = delete;
  OneAttempt& operator=(const OneAttempt&) = delete;

  // Waits until the attempt has called connected; true when it did in time.
  bool wait_connected(std::chrono::milliseconds timeout);

  // Waits until the attempt has ended and gives its text; none when it is still running.
  std::optional<std::string> wait_end(std::chrono::milliseconds timeout);

  // When connected was called and when the attempt ended; meaningful once they happened.
  Clock::time_point connected_at() const;
  Clock::time_point ended_at() const;

 private:
  feed::FeedHandlers handlers_;  // note the connection, take every message
  Run run_;                      // the attempt
  mutable std::mutex m_;         // guards what follows
  std::condition_variable changed_;                // signalled on connect and on the end
  std::optional<Clock::time_point> connected_at_;  // once connected was called
  std::optional<Clock::time_point> ended_at_;      // once the attempt returned
  std::string text_;                               // the attempt's error text once ended
  boost::asio::io_context io_{1};  // destroyed before what the attempt refers to
  std::thread thread_;             // runs io_
};

}  // namespace tickerloom::test
