#pragma once
// One client's queue of frames, with the per-connection fault modes applied on the way out.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "frame.hpp"

namespace tickerloom::sim {

// Fault modes that shape what a single connection receives.
struct OutboxRules {
  std::size_t close_after = 0;    // close after this many feed messages; 0: never
  bool binary = false;            // feed messages go out as binary frames
  std::size_t invalid_every = 0;  // one invalid text after every N feed messages; 0: never
  std::size_t fragment = 0;       // WebSocket frames of at most this many payload bytes; 0: a frame a message
};

// Frames waiting for one client. Not thread-safe: the simulator runs on one thread.
class Outbox {
 public:
  // A client slower than this many queued frames is cut off.
  static constexpr std::size_t kMaxQueued = 4096;

  explicit Outbox(OutboxRules rules) : rules_(rules) {}

  // Queues a frame and wakes the writer.
  void push(Frame frame);

  // The next frame to write, or nothing when the queue is empty.
  std::optional<Frame> pop();

  // Frames waiting to be written.
  std::size_t queued() const { return queue_.size(); }

  // True once the queue has overflowed; the connection should be dropped.
  bool overflowed() const { return overflowed_; }

  // Called after every push; the transport's writer waits on it.
  void on_push(std::function<void()> wake) { wake_ = std::move(wake); }

  // Wakes the writer without a new frame (its sending rules changed).
  void wake() {
    if (wake_) wake_();
  }

 private:
  OutboxRules rules_;
  std::deque<Frame> queue_;
  std::size_t sent_ = 0;        // feed messages handed out so far
  bool closing_ = false;        // a close has been handed out; nothing follows it
  bool overflowed_ = false;
  std::size_t invalid_turn_ = 0;  // which invalid text comes next
  std::function<void()> wake_;
};

}  // namespace tickerloom::sim
