#pragma once
// Writing a whole byte string to a file descriptor, the one way the terminal is written.

#include <string_view>

#include "common/error.hpp"

namespace term {

// Writes all of bytes to fd: retries partial writes and EINTR, and waits (poll) while a
// non-blocking fd takes nothing. Returns 0, or the errno that stopped it. Async-signal-safe.
int write_all_or_errno(int fd, std::string_view bytes) noexcept;

// The same, failing with the system's error text.
Result<void> write_all(int fd, std::string_view bytes);

}  // namespace term
