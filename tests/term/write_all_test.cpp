/*
 * Runs write_all and write_all_or_errno against a real pipe that is read, left to fill up or used
 * from the wrong end. The first reports a failure as an error with the system's message, the
 * second returns the errno value, or 0 on success. The read end never blocks, so output() returns
 * whatever has arrived, possibly nothing.
 */
#include "term/write_all.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

namespace write_all_test {

// A pipe standing in for the terminal.
class WriteAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    ASSERT_EQ(::fcntl(read_fd_, F_SETFL, O_NONBLOCK), 0);
  }
  void TearDown() override {
    ::close(read_fd_);
    ::close(write_fd_);
  }

  // Everything written since the last call.
  std::string output() {
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(read_fd_, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
    return out;
  }

  int read_fd_ = -1;
  int write_fd_ = -1;
};

TEST_F(WriteAllTest, PassesBytesThrough) {
  ASSERT_TRUE(term::write_all(write_fd_, "\x1b[?1049h"));
  EXPECT_EQ(output(), "\x1b[?1049h");
}

TEST_F(WriteAllTest, WaitsOnAFullNonBlockingPipe) {
  // A full pipe now answers EAGAIN instead of blocking, and write_all has to wait that out rather
  // than report it.
  ASSERT_EQ(::fcntl(write_fd_, F_SETFL, O_NONBLOCK), 0);
  const std::string big(1 << 20, 'x');  // far more than a pipe holds
  std::string received;
  // Reading needs its own thread, because write_all does not return until the pipe has been
  // drained enough to take everything.
  std::thread reader([&] {
    while (received.size() < big.size()) {
      std::string chunk = output();
      if (chunk.empty()) std::this_thread::yield();
      received += chunk;
    }
  });
  auto written = term::write_all(write_fd_, big);
  // The thread appends to received, so it must have finished before the comparison.
  reader.join();
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(received, big);
}

// The emergency path must end the process even when the terminal has stopped reading.
TEST_F(WriteAllTest, ABoundedWaitGivesUpOnAPipeNobodyReads) {
  ASSERT_EQ(::fcntl(write_fd_, F_SETFL, O_NONBLOCK), 0);
  const std::string big(1 << 20, 'x');  // far more than a pipe holds
  // Nobody drains the pipe, so it stays full; the limit in the third argument turns the wait into
  // an EAGAIN result.
  EXPECT_EQ(term::write_all_or_errno(write_fd_, big, 20), EAGAIN);
  EXPECT_FALSE(output().empty()) << "what fitted was written";
}

TEST_F(WriteAllTest, ReportsTheSystemError) {
  // The read end of a pipe is not open for writing, hence EBADF.
  auto written = term::write_all(read_fd_, "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, std::system_category().message(EBADF));
  EXPECT_EQ(term::write_all_or_errno(read_fd_, "x"), EBADF);
  EXPECT_EQ(term::write_all_or_errno(read_fd_, ""), 0) << "nothing to write, nothing tried";
}

}  // namespace
