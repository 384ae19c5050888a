#pragma once
// When the user-interface loop draws its next frame: after input, after new feed data (at a
// bounded rate), or when idle for a while.

#include <chrono>
#include <optional>

#include "common/error.hpp"
#include "state/update_signal.hpp"
#include "term/event.hpp"
#include "term/input_reader.hpp"

namespace tickerloom {

// The redraw timings of the loop.
struct RedrawPacing {
  std::chrono::milliseconds idle{100};       // redraw at least this often
  std::chrono::milliseconds min_interval{16};  // feed data redraws at most this often (~60/s)
};

// Waits after a frame drawn at drawn_at until the next frame is due: returns the input event
// that arrived, or nullopt when the idle time passed or news from the feed is pending and
// min_interval has passed since drawn_at. input must watch signal.fd() (add_wake_fd).
Result<std::optional<term::Event>> wait_for_redraw(term::InputReader& input, const UpdateSignal& signal,
                                                   std::chrono::steady_clock::time_point drawn_at,
                                                   const RedrawPacing& pacing = {});

}  // namespace tickerloom
