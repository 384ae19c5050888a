// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "support/one_attempt.hpp"

#include <exception>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

namespace tickerloom::test {

OneAttempt::OneAttempt(Run run) : run_(std::move(run)) {
  // Set before the thread starts, because run_ gets handlers_ by reference and calls it from that
  // thread.
  handlers_.connected = [this] {
    std::lock_guard lock(m_);
    connected_at_ = Clock::now();
    changed_.notify_all();
  };
  handlers_.message = [](std::string_view) { return true; };
  boost::asio::co_spawn(
      boost::asio::make_strand(io_),
      [this]() -> boost::asio::awaitable<void> {
        std::string text;
        try {
          text = (co_await run_(handlers_)).message;
        } catch (const std::exception& e) {
          text = std::string("exception: ") + e.what();
        }
        // Taken only after the co_await, so the mutex is not held while the attempt is suspended.
        // The text and the end time change under one lock: whoever sees ended_at_ set also finds
        // the text.
        std::lock_guard lock(m_);
        text_ = std::move(text);
        ended_at_ = Clock::now();
        changed_.notify_all();
      },
      boost::asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

OneAttempt::~OneAttempt() {
  // Without this the join would wait for an attempt that is still running.
  io_.stop();
  thread_.join();
}

bool OneAttempt::wait_connected(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  // Looks only at connected_at_, so an attempt that ends without connecting uses up the whole
  // timeout.
  return changed_.wait_for(lock, timeout, [this] { return connected_at_.has_value(); });
}

std::optional<std::string> OneAttempt::wait_end(std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  if (!changed_.wait_for(lock, timeout, [this] { return ended_at_.has_value(); })) {
    return std::nullopt;
  }
  // May be an empty string, which is distinct from the nullopt of a timeout.
  return text_;
}

OneAttempt::Clock::time_point OneAttempt::connected_at() const {
  std::lock_guard lock(m_);
  // Before the connection this is the clock's epoch.
  return connected_at_.value_or(Clock::time_point{});
}

OneAttempt::Clock::time_point OneAttempt::ended_at() const {
  std::lock_guard lock(m_);
  return ended_at_.value_or(Clock::time_point{});
}

}  // namespace tickerloom::test
