#include "term/write_all.hpp"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "support/output_pipe.hpp"

namespace write_all_test {

// A pipe standing in for the terminal, of the system's size, which the large writes below fill.
class WriteAllTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.ok()); }

  // Everything written since the last call.
  std::string output() { return pipe_.take(); }

  tickerloom::test::OutputPipe pipe_{tickerloom::test::OutputPipe::kSystemRoom};
  const int read_fd_ = pipe_.read_fd();
  const int write_fd_ = pipe_.write_fd();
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
