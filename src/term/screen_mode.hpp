#pragma once
// Full-screen mode of the controlling terminal: raw input, the alternate screen, mouse
// reporting and the hidden cursor, set up from one table and undone from the same table
// in reverse, in order or (for signals) in an emergency.

#include <array>
#include <string_view>

#include "common/error.hpp"

namespace term {

// One step of the full-screen set-up and its undo.
struct Mode {
  bool raw_input = false;  // switches the input terminal to raw mode (termios) instead of writing bytes
  std::string_view enter;  // bytes that set the mode
  std::string_view leave;  // bytes that undo it
};

// The full-screen set-up: entered in this order, left in reverse.
inline constexpr std::array<Mode, 3> kScreenModes{{
    // No echo, no line editing, no signals from keys, no output processing.
    {.raw_input = true, .enter = "", .leave = ""},
    // Frames hide the cursor themselves (they never place one); leaving shows it.
    {.raw_input = false, .enter = "", .leave = "\x1b[?25h"},
    // The alternate screen, then normal, button-event, any-event, extended and SGR mouse
    // reporting. One step, because the alternate screen is left first too, before the
    // mouse modes in reverse. Before leaving it the style is reset (a frame cut off by a
    // signal may have left colours set) and the screen cleared with the cursor home: a
    // terminal without an alternate screen then ends on a clean screen, the prompt on top.
    {.raw_input = false,
     .enter = "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1015h\x1b[?1006h",
     .leave = "\x1b[0m\x1b[2J\x1b[H"
              "\x1b[?1049l\x1b[?1006l\x1b[?1015l\x1b[?1003l\x1b[?1002l\x1b[?1000l"},
}};

// Owns the terminal's full-screen mode; one at a time. Each step entered is recorded
// before its bytes go out, so a fatal signal or std::terminate in between still undoes it
// (see emergency_restore); leave() (or, failing that, the destructor) undoes what was done.
class ScreenMode {
 public:
  // Modes are read from in_fd's terminal and written to out_fd; nothing changes yet.
  ScreenMode(int in_fd, int out_fd) noexcept;
  ScreenMode(const ScreenMode&) = delete;
  ScreenMode& operator=(const ScreenMode&) = delete;
  // Undoes every step still entered, each tried whatever became of the one before.
  ~ScreenMode();

  // Enters each mode of kScreenModes in order; stops at the first failure and reports it,
  // leaving what was entered to leave() or the destructor. Nothing may be entered yet (a
  // first enter, or one after leave()); the input settings to go back to are read afresh.
  Result<void> enter();
  // Undoes the entered modes in reverse; stops at the first failure and reports it.
  Result<void> leave();
  // The terminal's suspend key: leaves, stops the process group (SIGTSTP, its default
  // action: a shell with job control takes the terminal back) and, once continued, enters
  // again. A process whose group is orphaned is not stopped and carries straight on.
  Result<void> suspend();
};

// Installs the handlers that restore the terminal on SIGTERM, SIGHUP, SIGQUIT, SIGINT
// and the fatal signals, and on std::terminate. Terminating signals then exit with
// 128 + signal; fatal ones are raised again with their default action.
void install_restore_handlers();

// The async-signal-safe restore: undoes the entered modes in reverse, as leave() does.
// Does nothing when no mode is entered.
void emergency_restore() noexcept;

}  // namespace term
