// g++ 12 reports a false -Wmismatched-new-delete on Asio's recycled coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "hub.hpp"

#include <algorithm>
#include <chrono>
#include <functional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "message_json.hpp"

namespace tickerloom::sim {
namespace {

namespace asio = boost::asio;

// The cast truncates to whole clock ticks, because steady_clock counts in integers while the
// timings are fractions of a second.
std::chrono::steady_clock::duration seconds_of(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(s));
}

// Calls tick every period seconds, on a fixed schedule, forever.
asio::awaitable<void> every(double period, std::function<void()> tick) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    // The next deadline is counted from the previous one, not from now, so a late tick doesn't
    // shift the later ones. After a long tick the missed deadlines have already passed, and their
    // waits finish at once until the schedule is caught up.
    next += seconds_of(period);
    timer.expires_at(next);
    co_await timer.async_wait(asio::use_awaitable);
    tick();
  }
}

}  // namespace

Hub::Hub(asio::any_io_executor executor, Market market, HubTimings timings)
    : executor_(std::move(executor)), market_(std::move(market)), timings_(timings) {
  // Fills after_hours_ before the first join, which would otherwise queue a frame with a null
  // payload. The returned copy isn't needed here.
  next_after_hours_frame();
}

void Hub::start() {
  if (replay_) return;  // a recording brings its own updates, lists and pings
  if (timings_.rate > 0) {
    const double period = 1.0 / timings_.rate;
    // The tick runs long after start() has returned, so period is captured by value, and the hub
    // must outlive the executor's work.
    asio::co_spawn(executor_, every(period, [this, period] {
      // Speed changes how far the market moves per message, not how often messages go out: at rate
      // 5 and speed 10, a tick every 0.2 s advances it by 2 s.
      const auto rows = market_.step(timings_.batch, period * timings_.speed);
      if (rows.empty()) return;  // a quiet moment: nothing traded
      broadcast(make_frame(FrameKind::text, encode_symbols("update", rows)));
    }), asio::detached);
  }
  if (timings_.afterhours_every > 0) {
    asio::co_spawn(executor_, every(timings_.afterhours_every, [this] {
      broadcast(next_after_hours_frame());
    }), asio::detached);
  }
  if (timings_.ping_every > 0) {
    asio::co_spawn(executor_, every(timings_.ping_every, [this] {
      broadcast(make_frame(FrameKind::text, encode_ping()));
    }), asio::detached);
  }
}

Frame Hub::snapshot_frame() const {
  return make_frame(FrameKind::text, encode_symbols("snapshot", market_.rows()));
}

Frame Hub::next_after_hours_frame() {
  const auto rows = market_.after_hours();
  after_hours_ = make_frame(FrameKind::text, encode_after_hours(rows));
  return after_hours_;
}

void Hub::join(const std::shared_ptr<Outbox>& outbox) {
  if (replay_) {
    asio::co_spawn(executor_, replay_to(outbox, replay_), asio::detached);
  } else {
    outbox->push(snapshot_frame());
    outbox->push(after_hours_);
  }
  // Added only after its first frames are queued, so a broadcast can't get ahead of the snapshot.
  // Replay clients are added too and so still receive broadcasts.
  clients_.push_back(outbox);
}

void Hub::broadcast(const Frame& frame) {
  std::erase_if(clients_, [](const std::weak_ptr<Outbox>& w) { return w.expired(); });
  for (const auto& weak : clients_) {
    if (auto outbox = weak.lock()) outbox->push(frame);
  }
}

void Hub::wake_all() {
  for (const auto& weak : clients_) {
    if (auto outbox = weak.lock()) outbox->wake();
  }
}

std::size_t Hub::clients() {
  // Pruned here as well, since clients that left after the last broadcast would still be counted.
  std::erase_if(clients_, [](const std::weak_ptr<Outbox>& w) { return w.expired(); });
  return clients_.size();
}

}  // namespace tickerloom::sim
