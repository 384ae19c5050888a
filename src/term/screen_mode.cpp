#include "term/screen_mode.hpp"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <exception>

#include "common/system_message.hpp"
#include "term/write_all.hpp"

namespace term {

namespace {

// The terminal the active ScreenMode set up, and how far. Read by signal handlers, so
// plain data written before `entered` counts it, and a lock-free counter.
struct ActiveModes {
  termios saved{};                      // input settings to go back to
  int in_fd = -1;                       // -1 while no ScreenMode exists
  int out_fd = -1;
  std::atomic<std::size_t> entered{0};  // steps of kScreenModes in force
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
ActiveModes g_active;

// How long the emergency path waits for a terminal that takes no output: a signal must end
// the process even when the terminal has stopped reading.
constexpr int kEmergencyWaitMs = 500;

// Undoes one step, waiting at most wait_ms for the terminal to take each write; 0 or the
// errno that stopped it. Async-signal-safe.
int undo(const Mode& mode, int wait_ms = -1) noexcept {
  if (mode.raw_input) return ::tcsetattr(g_active.in_fd, TCSANOW, &g_active.saved) == 0 ? 0 : errno;
  return write_all_or_errno(g_active.out_fd, mode.leave, wait_ms);
}

Error errno_error(int error) { return Error{system_message(error)}; }

extern "C" void on_terminating_signal(int sig) {
  emergency_restore();
  ::_exit(128 + sig);
}

extern "C" void on_fatal_signal(int sig) {
  const int saved_errno = errno;
  emergency_restore();
  // SA_RESETHAND put the default action back; raising again ends the process
  // the way the signal would have, core dump included.
  ::raise(sig);
  errno = saved_errno;
}

std::terminate_handler g_previous_terminate = nullptr;

void on_terminate() {
  emergency_restore();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

void emergency_restore() noexcept {
  const int saved_errno = errno;
  std::size_t n = g_active.entered.exchange(0);
  while (n > 0) (void)undo(kScreenModes[--n], kEmergencyWaitMs);
  errno = saved_errno;
}

void install_restore_handlers() {
  struct sigaction terminating {};
  terminating.sa_handler = on_terminating_signal;
  sigemptyset(&terminating.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) ::sigaction(sig, &terminating, nullptr);

  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) ::sigaction(sig, &fatal, nullptr);

  g_previous_terminate = std::set_terminate(on_terminate);
}

ScreenMode::ScreenMode(int in_fd, int out_fd) noexcept {
  assert(g_active.in_fd < 0 && g_active.entered == 0);
  g_active.in_fd = in_fd;
  g_active.out_fd = out_fd;
}

ScreenMode::~ScreenMode() {
  // Best effort on paths that did not leave in order.
  std::size_t n = g_active.entered.exchange(0);
  while (n > 0) (void)undo(kScreenModes[--n]);
  g_active.in_fd = g_active.out_fd = -1;
}

Result<void> ScreenMode::enter() {
  assert(g_active.entered == 0);
  for (const Mode& mode : kScreenModes) {
    if (mode.raw_input) {
      termios tio{};
      if (::tcgetattr(g_active.in_fd, &tio) != 0) return tl::unexpected(errno_error(errno));
      g_active.saved = tio;
      ::cfmakeraw(&tio);
      if (::tcsetattr(g_active.in_fd, TCSANOW, &tio) != 0) return tl::unexpected(errno_error(errno));
      ++g_active.entered;
    } else {
      // Counted before the write: a signal in the middle still undoes it.
      ++g_active.entered;
      if (auto written = write_all(g_active.out_fd, mode.enter); !written) return written;
    }
  }
  return {};
}

Result<void> ScreenMode::leave() {
  for (std::size_t n = g_active.entered; n > 0; --n) {
    g_active.entered = n - 1;
    if (const int error = undo(kScreenModes[n - 1]); error != 0) return tl::unexpected(errno_error(error));
  }
  return {};
}

Result<void> ScreenMode::suspend() {
  if (auto left = leave(); !left) return left;
  // The whole job stops, as for the terminal's own suspend key; the call returns once a
  // SIGCONT (the shell's fg) resumes it.
  ::kill(0, SIGTSTP);
  return enter();
}

}  // namespace term
