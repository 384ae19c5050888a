#pragma once
// Open descriptors and resident memory of a running process, read from /proc, for leak checks.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tickerloom::test {

// What one process holds at one moment.
struct ProcessUsage {
  std::size_t open_fds = 0;  // entries of /proc/PID/fd
  std::size_t rss_kib = 0;   // VmRSS of /proc/PID/status
};

// Reads the usage of pid; empty when the process is gone or /proc cannot be read.
std::optional<ProcessUsage> process_usage(pid_t pid);

// Bytes this process's allocator has handed out and not yet taken back (the sanitizers' own
// count in sanitizer builds, so memory held in quarantine does not count).
std::size_t heap_in_use();

// "fds 12, rss 10432 KiB", for test output.
std::string describe(const ProcessUsage& usage);

// This process's descriptors around a series of rounds (connection cuts, say), and the lowest
// heap figure after each of the first and of the last `sample` rounds. Single figures are
// noisy while buffers are in flight; the lowest of a few rounds is not.
struct RoundsUsage {
  bool completed = false;  // every round succeeded and /proc could be read
  ProcessUsage before;
  ProcessUsage after;
  std::size_t first_low = 0;  // bytes
  std::size_t last_low = 0;   // bytes
};

// Runs round(0) .. round(rounds - 1), stopping at the first that returns false.
RoundsUsage measure_rounds(std::size_t rounds, std::size_t sample, const std::function<bool(std::size_t)>& round);

// "before fds 12, rss ...; after ...; lowest heap of the first/last 5 rounds 900/910 KiB".
std::string describe(const RoundsUsage& usage, std::size_t sample);

}  // namespace tickerloom::test
