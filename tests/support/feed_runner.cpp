// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "support/feed_runner.hpp"

#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace tickerloom::test {

// The lambda keeps url and options and starts the loop only when the other constructor hands it
// the state.
FeedRunner::FeedRunner(std::string url, feed::WsClientOptions options)
    : FeedRunner([url = std::move(url), options](std::shared_ptr<Shared> state) {
        return feed::ws_consumer_loop(url, std::move(state), options);
      }) {}

FeedRunner::FeedRunner(const Task& task) : shared_(make_shared_state(50)), io_(2) {
  // Spawned before the threads start so that io_ has work, since run() returns at once on an
  // io_context without any.
  boost::asio::co_spawn(io_, task(shared_), boost::asio::detached);
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
}

FeedRunner::~FeedRunner() {
  // Makes both run() calls return even while the feed waits on its connection. The joins must come
  // before io_ and shared_ are destroyed, as the threads still use them.
  io_.stop();
  for (auto& t : threads_) t.join();
}

bool FeedRunner::wait_until(const std::function<bool(const App&)>& done,
                            std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::lock_guard lock(shared_->m);
      // Checked before the deadline, so done is called at least once even with a zero timeout.
      if (done(shared_->app)) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Sleeps with the lock released, so the feed's threads can change the state between checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

AppCopy FeedRunner::snapshot() {
  std::lock_guard lock(shared_->m);
  return copy_of(shared_->app);
}

bool FeedRunner::connected() {
  std::lock_guard lock(shared_->m);
  return shared_->app.connected;
}

}  // namespace tickerloom::test
