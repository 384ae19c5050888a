#pragma once
// The market's voice: timed updates, after-hours lists and pings for every connected client.

#include <cstddef>
#include <memory>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "frame.hpp"
#include "market.hpp"
#include "outbox.hpp"
#include "replay.hpp"

namespace tickerloom::sim {

// Timings of the generated traffic.
struct HubTimings {
  double rate = 5.0;               // update messages per second; 0: none
  double speed = 1.0;              // market seconds per real second
  std::size_t batch = 25;          // rows per update
  double afterhours_every = 30.0;  // seconds; 0: only on connect
  double ping_every = 15.0;        // seconds; 0: none
};

// Owns the market and fans its messages out to the outboxes of all clients.
class Hub {
 public:
  Hub(boost::asio::any_io_executor executor, Market market, HubTimings timings);

  // Serves replay to every client instead of the market's messages; call before start().
  void serve_replay(std::shared_ptr<const Replay> replay) { replay_ = std::move(replay); }

  // Starts the timers (none when serving a replay); call once.
  void start();

  // A new client: queues the snapshot and the after-hours list, then keeps it fed (or starts
  // the replay for it).
  void join(const std::shared_ptr<Outbox>& outbox);

  // Queues a frame for every client.
  void broadcast(const Frame& frame);

  // Wakes every client's writer, e.g. after the sending rules changed.
  void wake_all();

  // Number of clients still connected.
  std::size_t clients();

  // A snapshot of the current market.
  Frame snapshot_frame() const;

  // The market's after-hours list now; new clients get the latest one.
  Frame next_after_hours_frame();

  Market& market() { return market_; }

 private:
  boost::asio::any_io_executor executor_;
  Market market_;
  HubTimings timings_;
  Frame after_hours_;  // the latest after-hours list, sent to every new client
  std::vector<std::weak_ptr<Outbox>> clients_;  // expired entries are pruned on broadcast
  std::shared_ptr<const Replay> replay_;        // set: clients get this instead of the market
};

}  // namespace tickerloom::sim
