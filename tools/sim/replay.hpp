#pragma once
// Serving a recording: every client gets it from its start, with the recorded spacing.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "frame.hpp"
#include "outbox.hpp"
#include "recording.hpp"

namespace tickerloom::sim {

// A recording made ready to serve; the frames are built once and shared by all clients.
struct Replay {
  std::vector<std::int64_t> offsets_us;  // when each message is due after the first; never falls
  std::vector<Frame> frames;             // the messages as text frames
  double speed = 1.0;                    // recorded time divided by this is replay time
};

// Builds a replay; times that go backwards (joined recordings) count as no gap.
std::shared_ptr<const Replay> make_replay(const std::vector<RecordedMessage>& messages,
                                          double speed);

// Feeds one client the whole replay from its start, each message at its offset divided by
// the speed (later when the client lags more than a few hundred frames behind). Ends when the
// client is gone or the recording is done; the connection then stays open and silent.
boost::asio::awaitable<void> replay_to(std::weak_ptr<Outbox> client,
                                       std::shared_ptr<const Replay> replay);

}  // namespace tickerloom::sim
