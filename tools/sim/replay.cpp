// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "replay.hpp"

#include <algorithm>
#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;

constexpr std::size_t kMaxAhead = 256;  // frames queued for a client before the replay waits
constexpr auto kLagPause = std::chrono::milliseconds(5);

}  // namespace

// An empty recording gives an empty replay: front() is read inside the loop, which then never
// runs. The speed is stored unchecked and replay_to divides by it, so it must be above zero.
std::shared_ptr<const Replay> make_replay(const std::vector<RecordedMessage>& messages,
                                          double speed) {
  auto replay = std::make_shared<Replay>();
  replay->speed = speed;
  std::int64_t offset = 0;
  for (const RecordedMessage& m : messages) {
    // The running maximum keeps offsets from falling: arrival times 100, 300, 250 and 400 give 0,
    // 200, 200 and 300.
    offset = std::max(offset, m.time_us - messages.front().time_us);
    replay->offsets_us.push_back(offset);
    replay->frames.push_back(make_frame(FrameKind::text, m.text));
  }
  return replay;
}

asio::awaitable<void> replay_to(std::weak_ptr<Outbox> client, std::shared_ptr<const Replay> replay) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < replay->frames.size(); ++i) {
    const std::chrono::duration<double, std::micro> due(
        static_cast<double>(replay->offsets_us[i]) / replay->speed);
    // Deadlines count from the common start, not from the previous frame, so small delays do not
    // add up and overdue frames go out without further waiting. An offset of 3,000,000 at speed 2
    // is due after 1.5 s.
    timer.expires_at(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(due));
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    for (;;) {
      // Locked anew each round, so the wait for the due time does not keep a departed client's
      // outbox alive.
      const auto outbox = client.lock();
      if (!outbox || outbox->overflowed()) co_return;
      // A slow client slows the replay down rather than being cut off for lagging.
      if (outbox->queued() < kMaxAhead) {
        outbox->push(replay->frames[i]);
        break;
      }
      timer.expires_after(kLagPause);
      co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    }
  }
}

}  // namespace tickerloom::sim
