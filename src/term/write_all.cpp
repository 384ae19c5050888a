/*
 * Loops over write until the view is used up or an error stops it, then hands that errno back or
 * turns it into a failed Result.
 */
#include "term/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_message.hpp"

namespace term {

int write_all_or_errno(int fd, std::string_view bytes, int wait_ms) noexcept {
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{fd, POLLOUT, 0};
      const int ready = ::poll(&pfd, 1, wait_ms);
      // Readiness includes error and hang-up conditions; the repeated write then reports the
      // actual errno.
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      // A poll timeout is not an error and sets no errno, so the code read below is set here.
      if (ready == 0) errno = EAGAIN;  // the bounded wait ran out
    }
    error = n == 0 ? EIO : errno;  // a write that takes nothing would repeat for ever
    break;
  }
  return error;
}

Result<void> write_all(int fd, std::string_view bytes) {
  if (const int error = write_all_or_errno(fd, bytes); error != 0) {
    return fail(system_message(error));
  }
  return {};
}

}  // namespace term
