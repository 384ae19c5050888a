/*
 * Drives a private tmux server through its command line: each operation builds a shell command,
 * runs it through popen and reads back what it printed. The constructor starts a detached session
 * whose pane waits for a gate file, sets the window size and then creates the gate, so the command
 * first runs at its final size. The socket name ties later calls to that server, and the status
 * file carries the command's exit status from the pane's shell to the waiting functions. As tmux
 * and the command run on their own, results are polled for.
 */
#include "e2e/tmux_session.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

// Blocks until the shell has closed its output and ended. A failed popen throws, but a failing
// command does not: that shows only in status.
std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = ::pclose(pipe);
  // pclose returns a wait status, not an exit code: on Linux exit 3 arrives as 768 and is stored
  // as 3. A shell ended by a signal gives -1.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // No escape works inside single quotes, so the string is closed, an escaped quote added and
      // the string opened again: a'b becomes 'a'\''b'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

namespace {
std::string trim_newline(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}
}  // namespace

TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
  static std::atomic<int> counter{0};
  // The process id separates test processes and the counter separates sessions within one, so
  // sessions alive together share neither a socket nor files in /tmp.
  socket_ = "tickerloom-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const std::string gate = "/tmp/" + socket_ + ".go";
  status_file_ = "/tmp/" + socket_ + ".status";
  ::unlink(status_file_.c_str());
  // A shell in the pane runs the command in the foreground, records how it ended and
  // keeps the pane open, so the screen state after the end can still be read. It
  // starts the command only once the window has its final size.
  const std::string wrapped = "ulimit -c 0; while [ ! -e " + gate + " ]; do sleep 0.01; done; rm -f " + gate +
                              "; " + command + "; echo $? > " + status_file_ + "; exec sleep 100000";
  int status = 0;
  // With -d this returns once the session exists, not when the command ends, so status tells only
  // whether tmux could start it. The empty configuration keeps the user's own settings out.
  run("tmux -f /dev/null -L " + socket_ + " new-session -d -x " + std::to_string(columns) + " -y " +
          std::to_string(rows) + " " + shell_quote(wrapped) + " 2>&1",
      &status);
  if (status != 0) throw std::runtime_error("tmux new-session failed");
  // The status bar would take a row from the pane, so it goes before the size is set.
  tmux("set-option -g status off");
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  // Must stay last: from here on the command may start and read the window size.
  run("touch " + gate);
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  ::unlink(status_file_.c_str());
}

// Errors and the exit status are dropped: a failed call looks like empty output, which pollers
// take as "not yet".
std::string TmuxSession::tmux(const std::string& args) const {
  return run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

std::string TmuxSession::capture(bool with_escapes) const {
  return tmux(std::string("capture-pane -p") + (with_escapes ? " -e" : "") + " -t 0");
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) const {
  std::string args = "send-keys -t 0";
  for (const auto& k : keys) args += " " + shell_quote(k);
  tmux(args);
}

void TmuxSession::send_text(const std::string& text) const {
  // Without -l tmux would read text such as "Enter" as the name of a key.
  tmux("send-keys -t 0 -l " + shell_quote(text));
}

std::string TmuxSession::format(const std::string& fmt) const {
  return trim_newline(tmux("display-message -p -t 0 " + shell_quote(fmt)));
}

void TmuxSession::resize(int columns, int rows) const {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxSession::set_window_option(const std::string& name, const std::string& value) const {
  tmux("set-window-option -t 0 " + shell_quote(name) + " " + shell_quote(value));
}

bool TmuxSession::bell_flag() const { return format("#{window_bell_flag}") == "1"; }

void TmuxSession::clear_bell_flag() const {
  tmux("new-window -d -t :1 " + shell_quote("exec sleep 100000"));  // fails harmlessly once it exists
  tmux("select-window -t :1");
  tmux("select-window -t :0");
}

int TmuxSession::pid() const {
  int found = 0;
  wait_for([&] {
    // The pane's own process is the wrapping shell. Its other children are the sleeps of the gate
    // loop, so those are skipped until the command appears; 0 means it never did within the
    // default timeout.
    const std::string out = run("ps -o pid=,comm= --ppid " + format("#{pane_pid}") +
                                " | awk '$2 != \"sleep\" {print $1; exit}'");
    found = out.empty() ? 0 : std::stoi(out);
    return found != 0;
  });
  return found;
}

bool TmuxSession::wait_for(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so pred runs at least once even with a timeout of 0.
  return pred();
}

bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) const {
  return wait_for([&] { return capture().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) const {
  return wait_for([&] { return exit_status() >= 0; }, timeout);
}

int TmuxSession::exit_status() const {
  std::ifstream in(status_file_);
  int status = -1;
  // The shell creates the file before echo fills it, so an empty file counts as still running, as
  // a missing one does.
  if (!(in >> status)) return -1;
  return status;
}

std::vector<std::string> screen_lines(const TmuxSession& s, bool with_escapes) {
  std::vector<std::string> lines;
  std::istringstream in(s.capture(with_escapes));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string line_at(const TmuxSession& s, int row, bool with_escapes) {
  const auto lines = screen_lines(s, with_escapes);
  return row >= 0 && row < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row)] : "";
}

}  // namespace e2e
