#pragma once
// Open descriptors and resident memory of a running process, read from /proc, for leak checks.

#include <sys/types.h>

#include <cstddef>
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

}  // namespace tickerloom::test
