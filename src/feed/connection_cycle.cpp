// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "feed/connection_cycle.hpp"

#include <exception>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tickerloom::feed {
namespace {

namespace asio = boost::asio;

// Loops without a normal return: each attempt, failed or finished, leads to a wait and then the
// next one. Holding the shared_ptr in the coroutine frame keeps the state alive while attempt
// works on a plain reference to it.
asio::awaitable<void> cycle(std::shared_ptr<Shared> state, std::chrono::milliseconds retry_delay,
                            FeedAttempt attempt) {
  asio::steady_timer delay(co_await asio::this_coro::executor);
  for (;;) {
    note_attempt_started(*state);
    std::string why;
    try {
      // A normal return ends the attempt too, its message being the reason. An exception not
      // derived from std::exception would leave the loop.
      why = (co_await attempt(*state)).message;
    } catch (const std::exception& e) {
      // Allocation or TLS set-up failures end this attempt like any other error.
      why = e.what();
    }
    // Set before the end is noted, so the retry time reported is the timer's own. It counts from
    // the attempt's end: with a 2 s delay, one ending at 10:00:05 is retried at 10:00:07.
    delay.expires_after(retry_delay);
    note_attempt_ended(*state, std::move(why), delay.expiry());
    (void)co_await delay.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

}  // namespace

// The handlers capture both arguments by reference, so shared and reader must outlive them.
FeedHandlers apply_to_state(Shared& shared, MessageReader& reader) {
  return FeedHandlers{[&shared] { set_connected(shared, true); },
                      [&shared, &reader](std::string_view text) {
                        apply_ws_message(shared, text, reader);
                        reader.trim();
                        return true;
                      },
                      [&shared, &reader](std::string_view text) {
                        apply_control_payload(shared, text, reader);
                        reader.trim();
                      },
                      [&shared](const QuicFeedStats& stats) { note_quic_stats(shared, stats); }};
}

asio::awaitable<void> run_connection_cycle(std::shared_ptr<Shared> state,
                                           std::chrono::milliseconds retry_delay,
                                           FeedAttempt attempt) {
  // The cycle's own executor is this strand, so its timer runs there too.
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  co_await asio::co_spawn(strand, cycle(std::move(state), retry_delay, std::move(attempt)),
                          asio::use_awaitable);
}

}  // namespace tickerloom::feed
