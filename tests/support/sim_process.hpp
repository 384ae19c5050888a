#pragma once
// tickerloom-sim as a child process: started on a free loopback port, driven through its
// control channel, its event lines collected with the time they arrived.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tickerloom::test {

// Simulator options for a quiet market: nothing changes unless the test sends it.
inline const std::vector<std::string> kQuietMarket = {"--seed", "7", "--rate", "0", "--ping-every", "0",
                                                      "--afterhours-every", "0"};

// One line the simulator printed, stamped on arrival.
struct SimLine {
  std::string text;
  std::chrono::steady_clock::time_point at;
};

// A running simulator; stopped and reaped by the destructor.
class SimProcess {
 public:
  // Starts the simulator with --port 0 --control and extra_args; waits for its
  // "listening on" line, and with "--quic" among extra_args also for its "quic listening on"
  // line. Gives null (with a gtest failure) when it does not come up.
  static std::unique_ptr<SimProcess> start(const std::vector<std::string>& extra_args);

  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The WebSocket listener's TCP port.
  std::uint16_t port() const { return port_; }

  // The simulator's process id, for signals.
  pid_t pid() const { return pid_; }

  // The QUIC listener's UDP port; 0 when started without --quic.
  std::uint16_t quic_port() const { return quic_port_; }

  // Sends one control command and waits for its "ok"/"error" answer; true on "ok".
  bool command(std::string_view line);

  // Waits until count printed lines start with prefix; true when they did in time.
  bool wait_for_lines(std::string_view prefix, std::size_t count,
                      std::chrono::milliseconds timeout);

  // Waits until a printed line starts with prefix and ends with suffix; true when one did in time.
  bool wait_for_line(std::string_view prefix, std::string_view suffix, std::chrono::milliseconds timeout);

  // The printed lines that start with prefix, in order.
  std::vector<SimLine> lines_starting_with(std::string_view prefix) const;

 private:
  SimProcess() = default;
  void read_output();
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::uint16_t port_ = 0;
  std::uint16_t quic_port_ = 0;
  std::thread reader_;
  mutable std::mutex m_;            // guards lines_
  std::condition_variable changed_;  // signalled on every new line
  std::vector<SimLine> lines_;
  bool ended_ = false;  // the output pipe closed
};

}  // namespace tickerloom::test
