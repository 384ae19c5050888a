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
namespace redraw_wait_test {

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
  Clock::duration wait(const RedrawPacer& pacer) {
    const auto start = Clock::now();
    auto result = wait_for_redraw(*reader_, signal_, pacer);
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
  RedrawPacer pacer(RedrawPacing{.idle = 10s});
  pacer.drawn(Clock::now());
  const auto took = wait(pacer);
  feed.join();
  EXPECT_LT(took, 5s);  // far from the 10 s idle time-out
}

TEST_F(RedrawWait, NewsBeyondTheRateWaitsForTheNextFrameDue) {
  RedrawPacer pacer(RedrawPacing{.idle = 10s, .spacing = 300ms, .burst = 1});
  const auto drawn_at = Clock::now();
  pacer.drawn(drawn_at);
  signal_.notify();
  const auto took = wait(pacer);
  EXPECT_GE(Clock::now() - drawn_at, 300ms);
  EXPECT_LT(took, 5s);
}

TEST_F(RedrawWait, InputIsHandedOverAtOnceEvenWhileNewsWaits) {
  RedrawPacer pacer(RedrawPacing{.idle = 10s, .spacing = 5s, .burst = 1});
  pacer.drawn(Clock::now());
  signal_.notify();
  ASSERT_EQ(::write(input_[1], "q", 1), 1);
  auto result = wait_for_redraw(*reader_, signal_, pacer);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->has_value());
}

TEST_F(RedrawWait, WithoutNewsTheIdleTimeOutEndsTheWait) {
  RedrawPacer pacer(RedrawPacing{.idle = 50ms});
  pacer.drawn(Clock::now());
  const auto took = wait(pacer);
  EXPECT_GE(took, 50ms);
}

// The pacer with the loop's timings, on a clock of its own: frames follow news at once while
// it comes no faster than 100 a second on average, three may go back to back, and a faster
// stream is held to one per 10 ms; frames drawn for input never hold news back by more.
TEST(RedrawPacer, NewsIsDrawnAtOnceWithinTheRateAndPacedBeyondIt) {
  using namespace std::chrono;
  const Clock::time_point t0 = Clock::now();
  RedrawPacer pacer;
  EXPECT_LE(pacer.news_due(), t0);  // before any frame

  // The market open: a 500-row update every 20 ms and news between them, each drawn at once.
  Clock::time_point now = t0;
  for (int i = 0; i < 500; ++i) {
    now = t0 + milliseconds(20 * i);
    ASSERT_LE(pacer.news_due(), now) << i;
    pacer.drawn(now);
    ASSERT_LE(pacer.news_due(), now + 7ms) << i;
    pacer.drawn(now + 7ms);
  }
  EXPECT_EQ(pacer.idle_due(), now + 107ms);

  // A flood: three frames back to back, then one every 10 ms.
  now += 1s;
  for (int i = 0; i < 3; ++i) {
    ASSERT_LE(pacer.news_due(), now) << i;
    pacer.drawn(now);
  }
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(pacer.news_due(), now + 10ms) << i;
    now = pacer.news_due();
    pacer.drawn(now);
  }

  // A storm of mouse moves, each a frame: news waits one spacing at most.
  now += 1s;
  for (int i = 0; i < 1000; ++i) pacer.drawn(now + microseconds(100 * i));
  now += microseconds(100 * 999);
  EXPECT_LE(pacer.news_due(), now + 10ms);
}

}  // namespace
}  // namespace tickerloom
