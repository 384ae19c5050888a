#pragma once
// Writing a whole byte string to a file descriptor, the one way the terminal is written.

#include <string_view>

#include "common/error.hpp"

namespace term {

// Writes all of bytes to fd: retries partial writes and EINTR, and waits (poll) while a
// non-blocking fd takes nothing, for at most wait_ms each time (-1: as long as it takes).
// Returns 0, or the errno that stopped it (EAGAIN when a bounded wait ran out).
// Async-signal-safe.
int write_all_or_errno(int fd, std::string_view bytes, int wait_ms = -1) noexcept;

// The same, failing with the system's error text.
Result<void> write_all(int fd, std::string_view bytes);

}  // namespace term
