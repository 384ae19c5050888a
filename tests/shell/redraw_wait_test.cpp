// The loop's wake-ups: applied messages raise the update signal, wake-ups coalesce, and the
// wait for the next frame ends early for news but not sooner than the pacing allows.

#include "shell/redraw_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "state/app.hpp"
#include "state/update_signal.hpp"

namespace tickerloom {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// The eventfd's counter, read once (which resets it); 0 when it was not readable.
std::uint64_t drain(int fd) {
  std::uint64_t count = 0;
  return ::read(fd, &count, sizeof count) == sizeof count ? count : 0;
}

const std::string kSnapshot =
    R"({"type":"snapshot","symbols":[{"sym":"A","last":1,"vol":1,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})";

TEST(UpdateSignal, AppliedMessagesWakeTheLoopAndPingsOrBadTextsDoNot) {
  Shared shared(50);
  MessageReader reader;
  ASSERT_GE(shared.updates.fd(), 0);
  for (const char* quiet : {R"({"type":"ping"})", "not json", R"({"type":"snapshot"})"}) {
    SCOPED_TRACE(quiet);
    apply_ws_message(shared, quiet, reader);
    EXPECT_FALSE(shared.updates.pending());
    EXPECT_FALSE(readable(shared.updates.fd()));
  }
  apply_ws_message(shared, kSnapshot, reader);
  EXPECT_TRUE(shared.updates.pending());
  EXPECT_TRUE(readable(shared.updates.fd()));
  EXPECT_TRUE(shared.updates.take());
  EXPECT_FALSE(shared.updates.take());
}

TEST(UpdateSignal, WakeUpsCoalesceUntilTheLoopTakesThem) {
  UpdateSignal signal;
  for (int i = 0; i < 100; ++i) signal.notify();
  EXPECT_EQ(drain(signal.fd()), 1u);  // one write for a hundred changes
  signal.notify();                     // still pending: no new wake-up
  EXPECT_FALSE(readable(signal.fd()));
  EXPECT_TRUE(signal.take());
  signal.notify();  // news after the take wakes the loop again
  EXPECT_EQ(drain(signal.fd()), 1u);
}

class RedrawWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(input_, O_CLOEXEC), 0);
    auto reader = term::InputReader::create(input_[0], input_[1]);
    ASSERT_TRUE(reader.has_value()) << reader.error().message;
    reader_ = std::move(*reader);
    reader_->add_wake_fd(signal_.fd());
  }
  void TearDown() override {
    reader_.reset();
    ::close(input_[0]);
    ::close(input_[1]);
  }
  // How long one wait took, and that it ended without an event.
  Clock::duration wait(Clock::time_point drawn_at, RedrawPacing pacing) {
    const auto start = Clock::now();
    auto result = wait_for_redraw(*reader_, signal_, drawn_at, pacing);
    EXPECT_TRUE(result.has_value());
    if (result) {
      EXPECT_EQ(*result, std::nullopt);
    }
    return Clock::now() - start;
  }

  int input_[2] = {-1, -1};
  std::unique_ptr<term::InputReader> reader_;
  UpdateSignal signal_;
};

TEST_F(RedrawWait, NewsFromAnotherThreadEndsTheIdleWait) {
  std::thread feed([&] {
    std::this_thread::sleep_for(20ms);
    signal_.notify();
  });
  const auto took = wait(Clock::now(), RedrawPacing{10s, 0ms});
  feed.join();
  EXPECT_LT(took, 5s);  // far from the 10 s idle time-out
}

TEST_F(RedrawWait, NewsRightAfterAFrameWaitsForTheMinimumInterval) {
  const auto drawn_at = Clock::now();
  signal_.notify();
  const auto took = wait(drawn_at, RedrawPacing{10s, 300ms});
  EXPECT_GE(Clock::now() - drawn_at, 300ms);
  EXPECT_LT(took, 5s);
}

TEST_F(RedrawWait, InputIsHandedOverAtOnceEvenWhileNewsWaits) {
  signal_.notify();
  ASSERT_EQ(::write(input_[1], "q", 1), 1);
  auto result = wait_for_redraw(*reader_, signal_, Clock::now(), RedrawPacing{10s, 5s});
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->has_value());
}

TEST_F(RedrawWait, WithoutNewsTheIdleTimeOutEndsTheWait) {
  const auto took = wait(Clock::now(), RedrawPacing{50ms, 0ms});
  EXPECT_GE(took, 50ms);
}

}  // namespace
}  // namespace tickerloom
