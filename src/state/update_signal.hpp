#pragma once
// How the feed tells the user-interface loop that the state changed.

#include <atomic>

namespace tickerloom {

// A wake-up descriptor (an eventfd) the user-interface loop polls next to the terminal,
// written when a message changed the state. Between two takes it is written at most once,
// so a busy feed costs the loop one wake-up per frame however many messages arrive.
class UpdateSignal {
 public:
  // Opens the descriptor; without one (the system refused it) fd() is -1 and changes show
  // at the next idle redraw.
  UpdateSignal();
  // Closes the descriptor.
  ~UpdateSignal();
  UpdateSignal(const UpdateSignal&) = delete;
  UpdateSignal& operator=(const UpdateSignal&) = delete;

  // Feed side: the state changed. Makes fd() readable unless news is already pending.
  void notify();
  // Loop side, before building a frame: clears the news; true when there was some.
  bool take();
  // Whether news arrived since the last take.
  bool pending() const { return pending_.load(std::memory_order_acquire); }
  // The descriptor to poll for readability (not owned by the caller), or -1.
  int fd() const { return fd_; }

 private:
  std::atomic<bool> pending_{false};
  int fd_ = -1;
};

}  // namespace tickerloom
