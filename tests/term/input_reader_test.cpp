// The input reader over pipes: events, time-outs, end of input, resizes and wake-ups.

#include "term/input_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "term/input_events.hpp"

namespace term {
namespace input_reader_test {

using namespace term::testing;
using SteadyClock = std::chrono::steady_clock;

// Gives each test a reader over a fresh pipe. The read end is the input; the write end also serves
// as the reader's second descriptor, the one asked for the terminal size, and as a pipe it has
// none.
class InputReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(input_, O_CLOEXEC), 0);
    auto reader = InputReader::create(input_[0], input_[1]);
    ASSERT_TRUE(reader.has_value()) << reader.error().message;
    reader_ = std::move(*reader);
  }
  void TearDown() override {
    // The reader goes before its descriptors are closed. It also has to be gone before the next
    // test, as only one reader can be active at a time.
    reader_.reset();
    close_input_writer();
    if (input_[0] >= 0) ::close(input_[0]);
  }
  void send(std::string_view bytes) {
    ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_input_writer() {
    if (input_[1] >= 0) ::close(input_[1]);
    // The -1 marks the end as closed, so TearDown can call this again after a test without closing
    // a number that may since belong to another file.
    input_[1] = -1;
  }
  // The event of one poll that must succeed.
  std::optional<Event> poll(std::chrono::milliseconds timeout) {
    auto result = reader_->poll_event(timeout);
    // A failed poll is reported here and then looks like a time-out to the caller, since both
    // return nullopt. Tests that expect an error call poll_event themselves.
    EXPECT_TRUE(result.has_value()) << result.error().message;
    return result.value_or(std::nullopt);
  }

  int input_[2] = {-1, -1};
  std::unique_ptr<InputReader> reader_;
};

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST_F(InputReaderTest, EventsArriveInOrder) {
  send("a\x1b[A\x03");
  EXPECT_EQ(poll(1s), Event{ch('a')});
  EXPECT_EQ(poll(1s), Event{key(KeyCode::Up)});
  // Even with no time to wait the third event comes, because its byte was sent along with the
  // others.
  EXPECT_EQ(poll(0ms), Event{ch('c', kControl)});
}

TEST_F(InputReaderTest, TimeoutWithoutInputGivesNothing) {
  const auto start = SteadyClock::now();
  EXPECT_EQ(poll(30ms), std::nullopt);
  EXPECT_GE(SteadyClock::now() - start, 30ms);
  EXPECT_EQ(poll(0ms), std::nullopt);
}

TEST_F(InputReaderTest, LoneEscArrivesAfterItsTimeoutNotTheCallers) {
  send("\x1b");
  const auto start = SteadyClock::now();
  // The reader has to wake for the decoder's deadline, although the caller allows 10 s.
  EXPECT_EQ(poll(10s), Event{key(KeyCode::Esc)});
  EXPECT_GE(SteadyClock::now() - start, kEscTimeout);
  // Half of the caller's 10 s leaves room for a slow machine and still tells the two time-outs
  // apart.
  EXPECT_LT(SteadyClock::now() - start, 5s);
}

TEST_F(InputReaderTest, EndOfInputIsAnError) {
  send("x");
  close_input_writer();
  // A byte written before the close is still delivered; the end of input shows only in the next
  // poll.
  EXPECT_EQ(poll(1s), Event{ch('x')});
  auto result = reader_->poll_event(1s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "end of input");
}

TEST_F(InputReaderTest, BadInputDescriptorIsAnErrorWithTheSystemMessage) {
  ::close(input_[0]);
  input_[0] = -1;
  close_input_writer();
  const int unused = 987;
  // Makes sure the number is really not open, or the poll below would watch some other file.
  ASSERT_EQ(::fcntl(unused, F_GETFD), -1);
  reader_.reset();
  auto reader = InputReader::create(unused, unused);
  // Creating a reader succeeds even on a bad descriptor; the error comes with the first poll.
  ASSERT_TRUE(reader.has_value());
  auto result = (*reader)->poll_event(1s);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "Bad file descriptor");
}

TEST_F(InputReaderTest, WakeDescriptorEndsThePollEarlyAndIsDrained) {
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(wake, 0);
  reader_->add_wake_fd(wake);
  const std::uint64_t one = 1;
  ASSERT_EQ(::write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  // An eventfd adds up its writes, so one read takes both wake-ups and leaves it unreadable.
  ASSERT_EQ(::write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  const auto start = SteadyClock::now();
  EXPECT_EQ(poll(10s), std::nullopt);
  EXPECT_LT(SteadyClock::now() - start, 5s);
  // If the descriptor stayed readable, each later poll would end at once.
  EXPECT_FALSE(readable(wake));
  // Input still comes through afterwards.
  send("z");
  EXPECT_EQ(poll(1s), Event{ch('z')});
  ::close(wake);
}

TEST_F(InputReaderTest, WakePipeAtEndOfFileIsNoLongerWatched) {
  int wake[2];
  ASSERT_EQ(::pipe2(wake, O_CLOEXEC), 0);
  reader_->add_wake_fd(wake[0]);
  ::close(wake[1]);
  EXPECT_EQ(poll(10s), std::nullopt);  // woken by the end of file
  const auto start = SteadyClock::now();
  EXPECT_EQ(poll(50ms), std::nullopt);  // now a plain time-out, not a busy wake-up
  // A pipe at end of file stays readable for good, so a reader still watching it would return well
  // before 50 ms.
  EXPECT_GE(SteadyClock::now() - start, 50ms);
  ::close(wake[0]);
}

TEST_F(InputReaderTest, SigwinchGivesResizeWithTheTerminalSize) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 43;
  // Both sides of a pseudo-terminal share one size, so what is set on the master is what the
  // reader finds through the slave. O_NOCTTY keeps it from becoming the controlling terminal, so
  // the test raises the signal itself.
  ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);

  // The fixture's reader must go first, or create would refuse a second one.
  reader_.reset();
  auto reader = InputReader::create(input_[0], slave);
  ASSERT_TRUE(reader.has_value());
  ::raise(SIGWINCH);
  ::raise(SIGWINCH);  // two signals before the poll make one event
  auto result = (*reader)->poll_event(1s);
  ASSERT_TRUE(result.has_value());
  // The inner parentheses are needed: the preprocessor splits macro arguments at commas inside
  // braces.
  EXPECT_EQ(*result, Event{(ResizeEvent{132, 43})});
  result = (*reader)->poll_event(20ms);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::nullopt);
  ::close(slave);
  ::close(master);
}

TEST_F(InputReaderTest, ResizeWithoutATerminalHasZeroSize) {
  ::raise(SIGWINCH);
  EXPECT_EQ(poll(1s), Event{(ResizeEvent{0, 0})});
}

// An empty handler is used because a signal set to SIG_IGN would not interrupt the poll.
void ignore_signal(int) {}

TEST_F(InputReaderTest, InterruptedPollGoesOnForTheTimeLeft) {
  struct sigaction action {}, old {};
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGALRM, &action, &old), 0);
  itimerval timer{};
  // Fires once, 20 ms into the 150 ms wait, as it_interval stays zero. A reader that gave up when
  // interrupted would return about 130 ms early.
  timer.it_value.tv_usec = 20'000;
  ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);

  const auto start = SteadyClock::now();
  EXPECT_EQ(poll(150ms), std::nullopt);
  EXPECT_GE(SteadyClock::now() - start, 150ms);
  ::sigaction(SIGALRM, &old, nullptr);
}

TEST(InputReaderLifetimeTest, OnlyOneReaderAtATimeAndTheOldHandlerComesBack) {
  struct sigaction before {}, after {};
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &before), 0);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  {
    auto first = InputReader::create(fds[0], fds[1]);
    ASSERT_TRUE(first.has_value());
    auto second = InputReader::create(fds[0], fds[1]);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().message, "another input reader is already active");
  }
  ASSERT_EQ(::sigaction(SIGWINCH, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  // Works only if the first reader gave up its place when the block ended and the refused second
  // one did not take it.
  auto again = InputReader::create(fds[0], fds[1]);
  EXPECT_TRUE(again.has_value());
  again->reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace term
