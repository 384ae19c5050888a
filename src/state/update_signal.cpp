#include "state/update_signal.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tickerloom {

UpdateSignal::UpdateSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

UpdateSignal::~UpdateSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void UpdateSignal::notify() {
  // Only the first change after a take writes; the loop draws every later one in the same
  // frame, because it takes the news before it reads the state.
  if (pending_.exchange(true, std::memory_order_acq_rel)) return;
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // Non-blocking: a counter near its limit already says "changed".
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

bool UpdateSignal::take() { return pending_.exchange(false, std::memory_order_acq_rel); }

}  // namespace tickerloom
