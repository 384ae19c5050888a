/*
 * Sets up a pipe whose write end blocks and whose read end does not, so a test can write a frame
 * and then drain it.
 */
#include "support/output_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tickerloom::test {

OutputPipe::OutputPipe(int room) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  // F_SETPIPE_SZ returns the size actually set, so a room the kernel rounds up leaves ok_ false.
  ok_ = ::fcntl(read_fd_, F_SETFL, O_NONBLOCK) == 0 &&
        (room == kSystemRoom || ::fcntl(write_fd_, F_SETPIPE_SZ, room) == room);
}

OutputPipe::~OutputPipe() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

std::string OutputPipe::take() {
  std::string out;
  char chunk[65536];
  // With the pipe empty and its write end open, read gives -1 at once and ends the loop.
  ssize_t n;
  while ((n = ::read(read_fd_, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
  return out;
}

}  // namespace tickerloom::test
