#pragma once
// A real feed task (WebSocket or QUIC) on its own two-thread io_context, with a state to inspect.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "feed/ws_client.hpp"
#include "state/app.hpp"
#include "support/app_rows.hpp"

namespace tickerloom::test {

// Runs a feed task until destroyed.
class FeedRunner {
 public:
  // A feed task body, given the state it fills.
  using Task = std::function<boost::asio::awaitable<void>(std::shared_ptr<Shared>)>;

  // Runs ws_consumer_loop(url).
  FeedRunner(std::string url, feed::WsClientOptions options);

  // Runs task, e.g. quic_consumer_loop with its URL and key.
  explicit FeedRunner(const Task& task);
  ~FeedRunner();
  FeedRunner(const FeedRunner&) = delete;
  FeedRunner& operator=(const FeedRunner&) = delete;

  // Polls until done(app) holds under the lock; true when it did within timeout.
  bool wait_until(const std::function<bool(const App&)>& done, std::chrono::milliseconds timeout);

  // A copy of what the state holds now.
  AppCopy snapshot();

  bool connected();

 private:
  std::shared_ptr<Shared> shared_;
  boost::asio::io_context io_;
  std::vector<std::thread> threads_;
};

}  // namespace tickerloom::test
