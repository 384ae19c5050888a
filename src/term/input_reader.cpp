/*
 * Waits in one poll call for terminal input, window size changes and extra wake descriptors, and
 * returns one event at a time. Bytes read go into the decoder, which is asked for a finished event
 * before each wait. The signal handler reports a resize through a pipe whose write end sits in a
 * process-wide slot, so only one reader can exist at once.
 */
#include "term/input_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include "common/system_message.hpp"

namespace term {

namespace {

// Write end of the live reader's self-pipe, or -1; the only state the signal handler sees.
std::atomic<int> g_winch_pipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the SIGWINCH handler needs a lock-free fd");

// Does no more than load the atomic and write one byte, and restores errno because the interrupted
// code may be about to read it.
extern "C" void on_sigwinch(int) {
  const int saved_errno = errno;
  const int fd = g_winch_pipe.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already says "resized"; nothing to do about a failed write.
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

bool is_transient(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

Result<std::unique_ptr<InputReader>> InputReader::create(int input_fd, int output_fd) {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return fail(system_message(errno));
  int expected = -1;
  // Claims the slot only if it holds -1. This comes before the handler is installed, so the first
  // signal already finds the pipe.
  if (!g_winch_pipe.compare_exchange_strong(expected, fds[1])) {
    ::close(fds[0]);
    ::close(fds[1]);
    return fail("another input reader is already active");
  }
  struct sigaction action {};
  action.sa_handler = on_sigwinch;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  auto old_action = std::make_unique<struct sigaction>();
  if (::sigaction(SIGWINCH, &action, old_action.get()) != 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    g_winch_pipe.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    return fail(system_message(error));
  }
  return std::unique_ptr<InputReader>(
      new InputReader(input_fd, output_fd, fds[0], fds[1], std::move(old_action)));
}

InputReader::InputReader(int input_fd, int output_fd, int pipe_read, int pipe_write,
                         std::unique_ptr<struct sigaction> old_action)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      pipe_read_(pipe_read),
      pipe_write_(pipe_write),
      old_action_(std::move(old_action)) {}

// The old handler returns before the slot is cleared and the pipe closed; in reverse, a signal
// could write to a closed or reused descriptor. The input and output descriptors stay open.
InputReader::~InputReader() {
  ::sigaction(SIGWINCH, old_action_.get(), nullptr);
  g_winch_pipe.store(-1);
  ::close(pipe_read_);
  ::close(pipe_write_);
}

void InputReader::add_wake_fd(int fd) { wake_fds_.push_back(fd); }

// An empty result means the time ran out or a wake descriptor fired; the caller cannot tell which.
Result<std::optional<Event>> InputReader::poll_event(std::chrono::milliseconds timeout) {
  using Clock = InputDecoder::Clock;
  const Clock::time_point end = Clock::now() + timeout;
  bool polled = false;
  std::vector<pollfd> fds;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (auto event = decoder_.next(now)) return event;
    // The flag guarantees one poll even with a zero timeout, so waiting input is still noticed.
    if (polled && now >= end) return std::nullopt;

    // Wake for the caller's time-out or for a lone Esc that turns into a key.
    Clock::time_point wake_at = end;
    if (auto deadline = decoder_.deadline()) wake_at = std::min(wake_at, *deadline);
    // Rounded up: 0.4 ms left becomes 1, where 0 would spin until the deadline. A moment already
    // past gives a negative number, clamped to 0 because poll takes negative as no limit.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake_at - now).count();
    const int wait_ms = static_cast<int>(std::clamp<decltype(wait)>(wait, 0, INT_MAX));

    fds.clear();
    fds.push_back({input_fd_, POLLIN, 0});
    fds.push_back({pipe_read_, POLLIN, 0});
    for (const int fd : wake_fds_) fds.push_back({fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;  // the loop recomputes the time left
      return fail(system_message(errno));
    }
    polled = true;
    if (ready == 0) continue;

    // Resize goes first; unread input stays ready for the next call.
    if ((fds[1].revents & POLLIN) != 0) return std::optional<Event>(take_resize());
    if ((fds[0].revents & POLLNVAL) != 0) return fail(system_message(EBADF));
    // Hang-ups and errors also go through read, which delivers remaining bytes before reporting
    // the end.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (auto read = read_input(); !read) return tl::unexpected(read.error());
      continue;
    }
    bool woken = false;
    // Walks the poll list, not wake_fds_, because the erase below changes the latter.
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      woken = true;
      if ((fds[i].revents & POLLNVAL) != 0 || !drain_wake_fd(fds[i].fd)) {
        std::erase(wake_fds_, fds[i].fd);
      }
    }
    if (woken) return std::nullopt;
  }
}

Result<void> InputReader::read_input() {
  char buffer[kReadChunk];
  const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
  if (n < 0) {
    if (is_transient(errno)) return {};
    return fail(system_message(errno));
  }
  // A closed terminal ends the program instead of waking the loop forever.
  if (n == 0) return fail("end of input");
  decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), InputDecoder::Clock::now());
  return {};
}

// Empties the pipe before asking for the size, so several signals become one event and a later one
// leaves a fresh byte. The read end is non-blocking, which ends the loop. If the size query fails,
// the event is 0x0.
ResizeEvent InputReader::take_resize() {
  char buffer[64];
  while (::read(pipe_read_, buffer, sizeof buffer) > 0) {
  }
  winsize size{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &size) != 0) return ResizeEvent{};
  return ResizeEvent{size.ws_col, size.ws_row};
}

// False means end of file or a lasting error; the caller then drops the descriptor, which poll
// would otherwise keep reporting.
bool InputReader::drain_wake_fd(int fd) {
  // One read: an eventfd is reset by it, and a blocking pipe must not be read twice.
  char buffer[64];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) return true;
  return n < 0 && is_transient(errno);
}

}  // namespace term
