#include "shell/redraw_wait.hpp"

#include <algorithm>

namespace tickerloom {

Result<std::optional<term::Event>> wait_for_redraw(term::InputReader& input, const UpdateSignal& signal,
                                                   std::chrono::steady_clock::time_point drawn_at,
                                                   const RedrawPacing& pacing) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    Clock::time_point due = drawn_at + pacing.idle;
    // News drains the wake descriptor and stays pending until the next frame takes it, so
    // however many messages arrive meanwhile, this waits once for the rest of min_interval.
    if (signal.pending()) due = std::min(due, drawn_at + pacing.min_interval);
    const Clock::time_point now = Clock::now();
    if (now >= due) return std::optional<term::Event>();
    auto event = input.poll_event(std::chrono::ceil<std::chrono::milliseconds>(due - now));
    if (!event || *event) return event;
  }
}

}  // namespace tickerloom
