// The real client in tmux against the feed simulator at the production figures: a server
// that stops dead is noticed, a silent one that answers pings is kept, and the feed overlay
// says why a connection fails without ever showing the key.

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace feed_trust_e2e_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tickerloom::test::kQuietMarket;
using tickerloom::test::SimProcess;

constexpr const char* kKey = "SECRETKEY123";

// The client with kKey.
std::unique_ptr<TmuxSession> start_keyed_client(const SimProcess& sim) {
  return start_client(sim, std::string(" --api-key ") + kKey);
}

// Whether the styled line draws text in yellow (palette 3), as tmux writes it back.
bool drawn_yellow(const std::string& line, const std::string& text) {
  const std::size_t at = line.find(text);
  if (at == std::string::npos) return false;
  const std::size_t escape = line.rfind('\x1b', at);
  if (escape == std::string::npos) return false;
  const std::string style = line.substr(escape, at - escape);
  return style.find("38;5;3m") != std::string::npos || style.find("[33m") != std::string::npos;
}

// A simulator stopped by SIGSTOP, continued when the test ends however it ends.
struct Stopped {
  explicit Stopped(pid_t pid) : pid(pid) { ::kill(pid, SIGSTOP); }
  ~Stopped() { resume(); }
  void resume() {
    if (pid > 0) ::kill(pid, SIGCONT);
    pid = -1;
  }
  pid_t pid;
};

TEST(FeedTrustE2E, StoppedServerTurnsDisconnectedWithin35sAndIsBackAfterContinue) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_keyed_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();

  Stopped stopped(sim->pid());
  const auto t0 = Clock::now();
  // The TCP connection stays up; only the silence tells.
  ASSERT_TRUE(s->wait_for_text(kDisconnected, 36s)) << s->capture();
  const auto waited = Clock::now() - t0;
  EXPECT_GE(waited, 14s) << "cut before a ping could have been answered";
  EXPECT_LE(waited, 35s);
  EXPECT_NE(s->capture().find("i: why"), std::string::npos) << s->capture();
  s->send_keys({"i"});
  ASSERT_TRUE(s->wait_for_text("nothing from the server for 30 s", 3s)) << s->capture();
  s->send_keys({"i"});

  stopped.resume();
  // The next attempt, 5 s after the cut, reaches the simulator again.
  ASSERT_TRUE(s->wait_for_text(kConnected, 12s)) << s->capture();
  EXPECT_EQ(s->capture().find(kKey), std::string::npos);
  quit(*s);
}

TEST(FeedTrustE2E, SilentServerThatAnswersPingsStaysConnectedPast30s) {
  // A snapshot on connect, then nothing: no updates, no pings, no after-hours lists.
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_keyed_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  const auto t0 = Clock::now();
  EXPECT_FALSE(drawn_yellow(line_at(*s, 0, true), " last msg")) << line_at(*s, 0, true);
  // Quiet for more than 10 s: the "last msg" text turns yellow (palette 3), still connected.
  ASSERT_TRUE(TmuxSession::wait_for(
      [&] { return drawn_yellow(line_at(*s, 0, true), " last msg"); }, 14s))
      << line_at(*s, 0, true);
  while (Clock::now() - t0 < 40s) {
    ASSERT_NE(s->capture().find(kConnected), std::string::npos) << s->capture();
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(sim->lines_starting_with("upgraded").size(), 1u) << "the connection was cut and made again";
  quit(*s);
}

TEST(FeedTrustE2E, OverlaySaysTheKeyWasRefusedWithoutShowingIt) {
  auto sim = SimProcess::start({"--api-key", "another-key"});
  ASSERT_TRUE(sim);
  auto s = start_keyed_client(*sim);
  ASSERT_TRUE(s->wait_for_text("retry in")) << s->capture();
  // The border points at the overlay while disconnected.
  ASSERT_NE(line_at(*s, 0).find("· i: why"), std::string::npos) << line_at(*s, 0);
  s->send_keys({"i"});
  ASSERT_TRUE(s->wait_for_text("the server refused the API key (HTTP 401)", 3s)) << s->capture();
  const std::string screen = s->capture();
  EXPECT_NE(screen.find("WebSocket"), std::string::npos) << screen;
  EXPECT_NE(screen.find("/scanner?api_key=***"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Disconnected since"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kKey), std::string::npos) << screen;
  // No other key acts while it is open: q closes it rather than quitting.
  s->send_keys({"2"});
  s->send_keys({"q"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s->capture().find("Last failure") == std::string::npos; }, 3s))
      << s->capture();
  EXPECT_EQ(s->exit_status(), -1);
  quit(*s);
}

}  // namespace feed_trust_e2e_test
}  // namespace e2e
