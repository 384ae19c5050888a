/*
 * Starts the simulator as a child process and talks to it through two pipes: commands go to its
 * stdin, and a reader thread collects its stdout as timestamped lines. Those lines, guarded by m_,
 * are what all the waiting is built on: start() waits for the listening lines to learn the ports,
 * and command() waits for the next answer line. The destructor closes stdin, reaps the child, and
 * only then joins the reader.
 */
#include "support/sim_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <gtest/gtest.h>

namespace tickerloom::test {

#ifndef TICKERLOOM_SIM_BIN
#error "TICKERLOOM_SIM_BIN must name the simulator binary"
#endif

namespace {

// The port at the end of a "... on HOST:PORT" line; 0 (with a gtest failure) when there is none.
std::uint16_t port_of(const std::string& line) {
  // Stays 0 when from_chars finds no digits or a number beyond 65535. "listening on HOST:4567"
  // gives 4567; the last colon counts, so colons within the host do no harm.
  std::uint16_t port = 0;
  const auto colon = line.rfind(':');
  if (colon != std::string::npos) {
    std::from_chars(line.data() + colon + 1, line.data() + line.size(), port);
  }
  if (port == 0) ADD_FAILURE() << "no port in: " << line;
  return port;
}

}  // namespace

std::unique_ptr<SimProcess> SimProcess::start(const std::vector<std::string>& extra_args) {
  std::vector<std::string> args{TICKERLOOM_SIM_BIN, "--port", "0", "--control"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // These pointers refer into the strings of args, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  // O_CLOEXEC closes the child's copies of all four ends at execv, while the dup2 copies stay
  // open. Otherwise the child would hold the write end of its own stdin and never see the end of
  // input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return nullptr;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return nullptr;
  }
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, the reader would never see end of file and the join in
  // the destructor would hang.
  close(out[1]);

  // From here on, each early return runs the destructor, which stops the child and joins the
  // reader.
  std::unique_ptr<SimProcess> sim(new SimProcess());
  sim->pid_ = pid;
  sim->stdin_fd_ = in[1];
  sim->stdout_fd_ = out[0];
  sim->reader_ = std::thread([s = sim.get()] { s->read_output(); });

  if (!sim->wait_for_lines("listening on ", 1, std::chrono::seconds(10))) {
    ADD_FAILURE() << "the simulator did not start: " << TICKERLOOM_SIM_BIN;
    return nullptr;
  }
  sim->port_ = port_of(sim->lines_starting_with("listening on ").front().text);
  if (sim->port_ == 0) return nullptr;
  if (std::find(extra_args.begin(), extra_args.end(), "--quic") != extra_args.end()) {
    if (!sim->wait_for_lines("quic listening on ", 1, std::chrono::seconds(10))) {
      ADD_FAILURE() << "the simulator did not start its QUIC listener";
      return nullptr;
    }
    sim->quic_port_ = port_of(sim->lines_starting_with("quic listening on ").front().text);
    if (sim->quic_port_ == 0) return nullptr;
  }
  return sim;
}

SimProcess::~SimProcess() {
  if (stdin_fd_ >= 0) close(stdin_fd_);  // the end of its input stops the simulator
  if (pid_ > 0) {
    // Give it a moment to leave by itself, then make sure.
    for (int i = 0; i < 100; ++i) {
      // Up to 100 tries 10 ms apart, about a second. Setting pid_ to -1 after reaping keeps the
      // kill below from hitting a process that has since been given the same number.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(10'000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The reader uses stdout_fd_ until it sees end of file, so the descriptor is closed after the
  // join.
  if (reader_.joinable()) reader_.join();
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

void SimProcess::read_output() {
  std::string pending;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(stdout_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    // A read may end in the middle of a line. From "ok a\nli" the line "ok a" is stored, and "li"
    // stays in pending for the next read.
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::lock_guard lock(m_);
      lines_.push_back({pending.substr(start, nl - start), std::chrono::steady_clock::now()});
    }
    pending.erase(0, start);
    changed_.notify_all();
  }
  std::lock_guard lock(m_);
  // Lets waiters give up at once instead of sitting out their timeout.
  ended_ = true;
  changed_.notify_all();
}

bool SimProcess::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  std::unique_lock lock(m_);
  // done runs with m_ held, so it must read lines_ directly and not call lines_starting_with,
  // which locks m_ again. The last done() decides, so lines that came before the output ended
  // still count.
  return changed_.wait_for(lock, timeout, [&] { return done() || ended_; }) && done();
}

bool SimProcess::wait_for_line(std::string_view prefix, std::string_view suffix,
                               std::chrono::milliseconds timeout) {
  return wait_until(
      [&] {
        return std::any_of(lines_.begin(), lines_.end(), [&](const SimLine& l) {
          return l.text.starts_with(prefix) && l.text.ends_with(suffix);
        });
      },
      timeout);
}

bool SimProcess::command(std::string_view line) {
  // Counts the answers already there so that an old one is not taken for this command's. With 2
  // earlier answers, the third decides. Commands must therefore be sent one at a time.
  std::size_t answers = 0;
  {
    std::lock_guard lock(m_);
    for (const auto& l : lines_) {
      if (l.text.starts_with("ok ") || l.text.starts_with("error ")) ++answers;
    }
  }
  std::string text(line);
  text += '\n';
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write may take only part of the text, so the loop goes on from where it stopped.
    const ssize_t n = write(stdin_fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  bool ok = false;
  const bool answered = wait_until(
      [&] {
        std::size_t seen = 0;
        for (const auto& l : lines_) {
          const bool is_ok = l.text.starts_with("ok ");
          if (is_ok || l.text.starts_with("error ")) {
            if (++seen > answers) {
              ok = is_ok;
              return true;
            }
          }
        }
        return false;
      },
      std::chrono::seconds(5));
  // False for an "error " answer as well as for none within five seconds.
  return answered && ok;
}

bool SimProcess::wait_for_lines(std::string_view prefix, std::size_t count,
                                std::chrono::milliseconds timeout) {
  return wait_until(
      [&] {
        std::size_t seen = 0;
        for (const auto& l : lines_) seen += l.text.starts_with(prefix) ? 1 : 0;
        return seen >= count;
      },
      timeout);
}

std::vector<SimLine> SimProcess::lines_starting_with(std::string_view prefix) const {
  // Returns copies made under the lock, since the reader may still be appending to lines_.
  std::lock_guard lock(m_);
  std::vector<SimLine> out;
  for (const auto& l : lines_) {
    if (l.text.starts_with(prefix)) out.push_back(l);
  }
  return out;
}

}  // namespace tickerloom::test
