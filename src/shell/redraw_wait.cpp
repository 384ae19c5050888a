#include "shell/redraw_wait.hpp"

#include <algorithm>

namespace tickerloom {

void RedrawPacer::drawn(Clock::time_point now) {
  last_ = now;
  // At most one spacing past a spent burst: a storm of input frames cannot hold news back.
  due_ = std::min(std::max(due_, now) + pacing_.spacing, now + tolerance() + pacing_.spacing);
}

Result<std::optional<term::Event>> wait_for_redraw(term::InputReader& input, const UpdateSignal& signal,
                                                   const RedrawPacer& pacer) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    Clock::time_point due = pacer.idle_due();
    // News drains the wake descriptor and stays pending until the next frame takes it, so
    // however many messages arrive meanwhile, this waits once for the pacer.
    if (signal.pending()) due = std::min(due, pacer.news_due());
    const Clock::time_point now = Clock::now();
    if (now >= due) return std::optional<term::Event>();
    auto event = input.poll_event(std::chrono::ceil<std::chrono::milliseconds>(due - now));
    if (!event || *event) return event;
  }
}

}  // namespace tickerloom
