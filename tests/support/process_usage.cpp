/*
 * Samples a process's descriptors and resident memory from /proc and this process's heap from its
 * allocator. measure_rounds ties these together: it takes the process figures before and after a
 * series of rounds and the heap after each round, keeping the lowest values near the start and the
 * end so that a caller can compare them for growth.
 */
#include "support/process_usage.hpp"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizer runtime (g++ installs no header for it): bytes allocated and not freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define TICKERLOOM_SANITIZED_HEAP 1
#endif

namespace tickerloom::test {

std::optional<ProcessUsage> process_usage(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  ProcessUsage usage;

  // The unique_ptr closes the listing on each return path.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir((proc + "/fd").c_str()), &::closedir);
  if (!dir) return std::nullopt;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] != '.') ++usage.open_fds;
  }
  // Reading our own table counts the descriptor of the listing itself.
  if (pid == ::getpid() && usage.open_fds > 0) --usage.open_fds;

  std::ifstream status(proc + "/status");
  std::string key;
  // Reads the first word of a line and skips the rest of it. A status without a VmRSS line, as for
  // a zombie, ends in nullopt.
  while (status >> key) {
    if (key == "VmRSS:") {
      if (!(status >> usage.rss_kib)) return std::nullopt;
      return usage;
    }
    status.ignore(4096, '\n');
  }
  return std::nullopt;
}

std::size_t heap_in_use() {
#ifdef TICKERLOOM_SANITIZED_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return ::mallinfo2().uordblks;
#endif
}

std::string describe(const ProcessUsage& usage) {
  return "fds " + std::to_string(usage.open_fds) + ", rss " + std::to_string(usage.rss_kib) +
         " KiB";
}

RoundsUsage measure_rounds(std::size_t rounds, std::size_t sample, const std::function<bool(std::size_t)>& round) {
  RoundsUsage usage;
  const auto before = process_usage(::getpid());
  if (!before) return usage;
  usage.before = *before;
  // Starts at the maximum so that the first sampled round replaces it.
  usage.first_low = usage.last_low = SIZE_MAX;
  for (std::size_t i = 0; i < rounds; ++i) {
    // An early return leaves completed false, and the figures must then not be used.
    if (!round(i)) return usage;
    const std::size_t heap = heap_in_use();
    if (i < sample) usage.first_low = std::min(usage.first_low, heap);
    // Written as a sum because rounds - sample would wrap when sample is larger. With 20 rounds
    // and a sample of 5, rounds 0 to 4 count as first and 15 to 19 as last.
    if (i + sample >= rounds) usage.last_low = std::min(usage.last_low, heap);
  }
  const auto after = process_usage(::getpid());
  if (!after) return usage;
  usage.after = *after;
  usage.completed = true;
  return usage;
}

std::string describe(const RoundsUsage& usage, std::size_t sample) {
  return "before " + describe(usage.before) + "; after " + describe(usage.after) + "; lowest heap of the first/last " +
         std::to_string(sample) + " rounds " + std::to_string(usage.first_low / 1024) + "/" +
         std::to_string(usage.last_low / 1024) + " KiB";
}

}  // namespace tickerloom::test
