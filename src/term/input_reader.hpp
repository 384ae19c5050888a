#pragma once
// Waits for terminal input on a file descriptor and hands out decoded events, including
// window resizes (SIGWINCH) and early wake-ups requested through extra descriptors.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "common/error.hpp"
#include "term/event.hpp"
#include "term/input_decoder.hpp"

struct sigaction;

namespace term {

// Reads events from an input descriptor (normally stdin). One reader at a time may exist,
// because it owns the process's SIGWINCH handler while it lives. Not thread-safe.
class InputReader {
 public:
  // Bytes asked for per read(2).
  static constexpr std::size_t kReadChunk = 4096;

  // A reader of `input_fd`; window sizes are queried on `output_fd`. Installs the SIGWINCH
  // handler; fails when another reader already has it or the self-pipe cannot be made.
  static Result<std::unique_ptr<InputReader>> create(int input_fd, int output_fd);
  // Restores the SIGWINCH handler that was in place before and closes the self-pipe.
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  // The next event, or nullopt when `timeout` passed without one or a wake descriptor fired.
  // End of input and failed reads or polls are errors with the system's message.
  Result<std::optional<Event>> poll_event(std::chrono::milliseconds timeout);

  // Watches `fd` (not owned) too: when it becomes readable, poll_event drains it with one
  // read and returns nullopt early. A descriptor at end of file is no longer watched.
  void add_wake_fd(int fd);

 private:
  InputReader(int input_fd, int output_fd, int pipe_read, int pipe_write,
              std::unique_ptr<struct sigaction> old_action);
  // Reads what the input has; an error at end of input.
  Result<void> read_input();
  // Clears the self-pipe and reads the window size.
  ResizeEvent take_resize();
  // Reads once from a readable wake descriptor; false when it is finished for good.
  bool drain_wake_fd(int fd);

  int input_fd_;
  int output_fd_;
  int pipe_read_;   // self-pipe written by the SIGWINCH handler
  int pipe_write_;
  std::unique_ptr<struct sigaction> old_action_;  // SIGWINCH handling before this reader
  std::vector<int> wake_fds_;
  InputDecoder decoder_;
};

}  // namespace term
