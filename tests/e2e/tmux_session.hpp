#pragma once
// A private tmux server running one command in one pane, for end-to-end tests.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Runs a shell command and returns what it printed on standard output.
std::string run(const std::string& command, int* status = nullptr);

// Quotes text for /bin/sh.
std::string shell_quote(const std::string& text);

class TmuxSession;

// The visible screen of s as lines (with_escapes: with the escape sequences of their styles).
std::vector<std::string> screen_lines(const TmuxSession& s, bool with_escapes = false);
// Screen line row of s, or "" below the screen.
std::string line_at(const TmuxSession& s, int row, bool with_escapes = false);

// One tmux server (its own socket) with one session whose pane runs `command`.
// The pane stays after the command ends, so its exit status and final screen
// state can be read. The pane's shell runs the command in the foreground.
class TmuxSession {
 public:
  TmuxSession(const std::string& command, int columns, int rows);
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();

  // The visible screen as text lines (`-e` adds escape sequences for styles).
  std::string capture(bool with_escapes = false) const;
  // Sends tmux key names (e.g. "q", "C-c", "Down"), one argument each.
  void send_keys(const std::vector<std::string>& keys) const;
  // Sends bytes literally (send-keys -l).
  void send_text(const std::string& text) const;
  // Expands a tmux format such as "#{alternate_on}" for the pane.
  std::string format(const std::string& fmt) const;
  // Resizes the window.
  void resize(int columns, int rows) const;
  // Sets a window option of the pane's window ("alternate-screen", "off").
  void set_window_option(const std::string& name, const std::string& value) const;
  // Whether the pane rang the terminal bell since the flag was last cleared (tmux's bell flag
  // of the window, which a detached session keeps).
  bool bell_flag() const;
  // Clears the bell flag, as tmux does when a window becomes the current one: steps to a
  // second window (made on first use) and back.
  void clear_bell_flag() const;
  // Process id of the command in the pane.
  int pid() const;

  // Polls until pred holds or the timeout passes; returns whether it held.
  static bool wait_for(const std::function<bool()>& pred,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits until the screen shows text.
  bool wait_for_text(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits until the command has ended; returns whether it did.
  bool wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Exit status of the ended command as the shell saw it (128 + signal for a
  // signal), -1 while it runs.
  int exit_status() const;

 private:
  std::string tmux(const std::string& args) const;
  std::string socket_;
  std::string status_file_;  // the shell writes the command's exit status here
};

}  // namespace e2e
