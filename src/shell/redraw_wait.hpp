#pragma once
// When the user-interface loop draws its next frame: after input at once, after new feed data
// at once while frames have not come faster than a set rate for a while, or when idle.

#include <chrono>
#include <optional>

#include "common/error.hpp"
#include "state/update_signal.hpp"
#include "term/event.hpp"
#include "term/input_reader.hpp"

namespace tickerloom {

// The redraw timings of the loop.
struct RedrawPacing {
  std::chrono::milliseconds idle{100};  // redraw at least this often
  // Frames for feed data: at most one per spacing on average (100 a second), and up to
  // burst of them back to back, so news at a steady rate below that is drawn as it comes.
  std::chrono::milliseconds spacing{10};
  int burst = 3;
};

// Keeps the times of the frames drawn and says when the next one is due (a generic cell rate
// algorithm: a frame may follow news once the frames so far are within the rate).
class RedrawPacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RedrawPacer(RedrawPacing pacing = {}) : pacing_(pacing) {}

  // Counts a frame drawn at now, whatever caused it. Frames drawn for input may exceed the
  // rate; they delay the next frame for news by one spacing at most.
  void drawn(Clock::time_point now);
  // When the loop redraws anyway.
  Clock::time_point idle_due() const { return last_ + pacing_.idle; }
  // When news from the feed may be drawn (now or earlier: at once).
  Clock::time_point news_due() const { return due_ - tolerance(); }

 private:
  Clock::duration tolerance() const { return (pacing_.burst - 1) * Clock::duration(pacing_.spacing); }

  RedrawPacing pacing_;
  Clock::time_point last_{};  // the last frame
  Clock::time_point due_{};   // when the next frame would be at the rate, without a burst
};

// Waits after the frames pacer counted until the next frame is due: returns the input event
// that arrived, or nullopt when the idle time passed or news from the feed is pending and may
// be drawn. input must watch signal.fd() (add_wake_fd).
Result<std::optional<term::Event>> wait_for_redraw(term::InputReader& input, const UpdateSignal& signal,
                                                   const RedrawPacer& pacer);

}  // namespace tickerloom
