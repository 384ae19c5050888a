#pragma once
// Full-screen mode of the controlling terminal: raw input, the alternate screen and
// mouse reporting, with an orderly restore and an emergency restore for signals.

#include <string_view>

#include <termios.h>

#include "common/error.hpp"

namespace term {

// Entering the alternate screen, then normal, button-event, any-event, extended
// and SGR mouse reporting.
inline constexpr std::string_view kEnterScreen =
    "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h";
// Leaving the alternate screen, then the five mouse modes off in reverse order.
inline constexpr std::string_view kLeaveScreen =
    "\x1b[?1049l\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";

// Writes all of text to fd, retrying partial writes and EINTR.
Result<void> write_all(int fd, std::string_view text);

// Owns the terminal's full-screen mode. Each set-up step records its undo; restore()
// (or, failing that, the destructor) undoes what was done. While the mode is active
// a fatal signal or std::terminate restores the terminal before the process dies.
class ScreenMode {
 public:
  ScreenMode(int in_fd, int out_fd) noexcept : in_fd_(in_fd), out_fd_(out_fd) {}
  ScreenMode(const ScreenMode&) = delete;
  ScreenMode& operator=(const ScreenMode&) = delete;
  ~ScreenMode();

  // Switches the input terminal to raw mode; remembers the settings to go back to.
  Result<void> enable_raw_mode();
  // Enters the alternate screen and turns mouse reporting on.
  Result<void> enter_screen();
  // The orderly way back: raw mode off, then alternate screen and mouse off.
  // Stops at the first failure and reports it; later calls do nothing.
  Result<void> restore();

 private:
  Result<void> disable_raw_mode();
  Result<void> leave_screen();

  int in_fd_;
  int out_fd_;
  termios saved_{};
  bool raw_ = false;
  bool screen_ = false;
};

// Installs the handlers that restore the terminal on SIGTERM, SIGHUP, SIGQUIT, SIGINT
// and the fatal signals, and on std::terminate. Terminating signals then exit with
// 128 + signal; fatal ones are raised again with their default action.
void install_restore_handlers();

// The async-signal-safe restore itself; does nothing unless a ScreenMode is active.
void emergency_restore() noexcept;

}  // namespace term
