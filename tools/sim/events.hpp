#pragma once
// The simulator's event lines on standard output, which tests and scripts read.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace tickerloom::sim {

// Writes one line to standard output and flushes it at once.
inline void emit(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Microseconds since the Unix epoch, for "sent" lines.
inline std::int64_t unix_micros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tickerloom::sim
