#include "term/screen_mode.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include <unistd.h>

namespace term {

namespace {

// What the emergency restore needs, set while a ScreenMode is active. Plain
// volatile/atomic data only: it is read from signal handlers.
struct EmergencyState {
  termios saved{};
  volatile sig_atomic_t in_fd = -1;
  volatile sig_atomic_t out_fd = -1;
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t screen = 0;
};
EmergencyState g_emergency;

// Leave sequences plus showing the cursor, for the emergency path.
constexpr std::string_view kEmergencyBytes =
    "\x1b[0m\x1b[?1049l\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?25h";

Error errno_error() { return Error{std::strerror(errno)}; }

void raw_write(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

Result<void> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(errno_error());
    }
    if (n == 0) return fail("write returned zero bytes");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void emergency_restore() noexcept {
  const int saved_errno = errno;
  if (g_emergency.raw && g_emergency.in_fd >= 0) {
    ::tcsetattr(g_emergency.in_fd, TCSANOW, &g_emergency.saved);
    g_emergency.raw = 0;
  }
  if (g_emergency.screen && g_emergency.out_fd >= 0) {
    raw_write(g_emergency.out_fd, kEmergencyBytes);
    g_emergency.screen = 0;
  }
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

ScreenMode::~ScreenMode() {
  // Best effort on paths that did not restore in order: each step that is still
  // pending is tried, whatever became of the one before.
  if (raw_) (void)disable_raw_mode();
  if (screen_) (void)leave_screen();
}

Result<void> ScreenMode::enable_raw_mode() {
  termios tio{};
  if (::tcgetattr(in_fd_, &tio) != 0) return tl::unexpected(errno_error());
  saved_ = tio;
  g_emergency.saved = tio;
  g_emergency.in_fd = in_fd_;
  ::cfmakeraw(&tio);
  if (::tcsetattr(in_fd_, TCSANOW, &tio) != 0) return tl::unexpected(errno_error());
  raw_ = true;
  g_emergency.raw = 1;
  return {};
}

Result<void> ScreenMode::enter_screen() {
  g_emergency.out_fd = out_fd_;
  // Armed before the write: a signal in the middle still leaves the screen.
  g_emergency.screen = 1;
  screen_ = true;
  return write_all(out_fd_, kEnterScreen);
}

Result<void> ScreenMode::disable_raw_mode() {
  raw_ = false;
  g_emergency.raw = 0;
  if (::tcsetattr(in_fd_, TCSANOW, &saved_) != 0) return tl::unexpected(errno_error());
  return {};
}

Result<void> ScreenMode::leave_screen() {
  screen_ = false;
  g_emergency.screen = 0;
  return write_all(out_fd_, kLeaveScreen);
}

Result<void> ScreenMode::restore() {
  if (raw_) {
    if (auto r = disable_raw_mode(); !r) return r;
  }
  if (screen_) {
    if (auto r = leave_screen(); !r) return r;
  }
  return {};
}

}  // namespace term
