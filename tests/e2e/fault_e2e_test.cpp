// The real client in tmux against a misbehaving feed: connections cut again and again (no
// descriptor or memory growth), and a flood of junk frames while the keys must stay prompt.
// TICKERLOOM_SOAK_ROUNDS sets the number of cuts for long runs by hand (scripts/soak).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"
#include "support/process_usage.hpp"

namespace e2e {
namespace fault_e2e_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tickerloom::test::process_usage;
using tickerloom::test::ProcessUsage;
using tickerloom::test::SimProcess;

// The client in a 120x30 pane. In an ASan build its freed memory skips the quarantine, so
// that the resident size shows what is really kept (the variable means nothing otherwise).
std::unique_ptr<TmuxSession> start_measured_client(const SimProcess& sim) {
  return std::make_unique<TmuxSession>(
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" " + client_command(sim), 120, 30);
}

std::size_t soak_rounds() {
  const char* text = std::getenv("TICKERLOOM_SOAK_ROUNDS");
  const long rounds = text != nullptr ? std::atol(text) : 0;
  return rounds > 1 ? static_cast<std::size_t>(rounds) : 4;
}

TEST(FaultE2E, DisconnectsInARowLeakNoDescriptorsOrMemory) {
  // A market of about half a megabyte per snapshot, with steady updates and pings.
  auto sim = SimProcess::start({"--seed", "7", "--symbols", "2000", "--rate", "10", "--batch",
                                "20", "--ping-every", "1", "--afterhours-every", "2"});
  ASSERT_TRUE(sim);
  auto s = start_measured_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  const int pid = s->pid();
  ASSERT_GT(pid, 0);

  // Cut number `round` (counted from 1); wait for the next connection to be streaming.
  const auto cut = [&](std::size_t round) -> ::testing::AssertionResult {
    if (!sim->command(round % 2 == 0 ? "drop" : "close bye")) {
      return ::testing::AssertionFailure() << "command refused";
    }
    if (!s->wait_for_text(kDisconnected, 2s)) return ::testing::AssertionFailure() << "still up";
    if (!sim->wait_for_lines("upgraded " + std::to_string(round + 1) + " ", 1, 9s) ||
        !s->wait_for_text(kConnected, 3s)) {
      return ::testing::AssertionFailure() << "no reconnect after cut " << round;
    }
    return ::testing::AssertionSuccess();
  };

  // The first half of the rounds lets the allocator's pools grow to their working size (the
  // resident size climbs for a few dozen rounds with glibc's per-thread arenas, then stays);
  // the second half must not grow.
  const std::size_t rounds = soak_rounds();
  const std::size_t warm_up = rounds / 2;
  std::optional<ProcessUsage> before;
  ProcessUsage peak;
  for (std::size_t round = 1; round <= rounds; ++round) {
    ASSERT_TRUE(cut(round));
    const auto now = process_usage(pid);
    ASSERT_TRUE(now);
    if (round == warm_up) before = now;
    peak.rss_kib = std::max(peak.rss_kib, now->rss_kib);
    peak.open_fds = std::max(peak.open_fds, now->open_fds);
    if (rounds > 4) std::cout << "round " << round << ": " << describe(*now) << std::endl;
  }
  const auto after = process_usage(pid);
  ASSERT_TRUE(before && after);
  std::cout << "client over cuts " << warm_up + 1 << " to " << rounds << ": before "
            << describe(*before) << "; after " << describe(*after) << "; peak " << describe(peak)
            << std::endl;

  // Each cut waited the full retry delay.
  const auto closed = sim->lines_starting_with("closed ");
  const auto opened = sim->lines_starting_with("connection ");
  ASSERT_GE(opened.size(), rounds + 1);
  for (std::size_t i = 0; i + 1 < opened.size() && i < closed.size(); ++i) {
    const auto gap = opened[i + 1].at - closed[i].at;
    EXPECT_GE(gap, 4500ms) << "cut " << i + 1;
    EXPECT_LE(gap, 7000ms) << "cut " << i + 1;
  }
  EXPECT_EQ(after->open_fds, before->open_fds);
#ifndef __SANITIZE_THREAD__
  // Under ThreadSanitizer the resident size counts the shadow of every address the allocator
  // has ever handed out, several times its size, and keeps growing as its caches rotate; the
  // normal and the ASan builds check memory.
  EXPECT_LT(after->rss_kib, before->rss_kib + 8 * 1024);
#endif
  EXPECT_NE(s->capture().find("2000 symbols"), std::string::npos) << s->capture();
  quit(*s);
}

TEST(FaultE2E, KeysStayPromptWhileTheFeedFloodsJunk) {
  auto sim = SimProcess::start({"--seed", "7", "--rate", "0", "--ping-every", "0",
                                "--afterhours-every", "0"});
  ASSERT_TRUE(sim);
  auto s = start_measured_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  ASSERT_TRUE(s->wait_for_text("600 symbols", 3s)) << s->capture();

  // Junk as fast as the client takes it: texts that are not feed messages, deep nesting, and
  // binary frames of invalid UTF-8. Each burst is followed by one real update, and the next
  // burst waits until the simulator has written that one out, so its queue for the client
  // never overflows (which would cut the connection).
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> bursts{0};
  const auto flood_started = Clock::now();
  std::thread flooder([&] {
    while (!stop) {
      const std::size_t n = bursts;
      if (!sim->command("flood 200") || !sim->command("set ZZFL " + std::to_string(n + 1)) ||
          !sim->wait_for_lines("sent set ZZFL ", n + 1, 10s)) {
        break;
      }
      ++bursts;
    }
  });

  // Each key and how its tab looks once selected (black on white, the after-hours tab black on
  // cyan), as tmux renders the styles.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"2", "48;5;15m[2:Gainers]"}, {"3", "48;5;15m[3:Losers]"}, {"4", "48;5;15m[4:Gaps]"},
      {"5", "48;5;15m[5:Active]"},  {"6", "48;5;15m[6:HOD]"},    {"7", "48;5;15m[7:Vol/Min]"},
      {"8", "48;5;15m[8:All]"},     {"9", "48;5;6m[9:AH]"},      {"1", "48;5;15m[1:Volume]"}};
  long long slowest_ms = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [key, selected] : keys) {
      SCOPED_TRACE(key);
      const auto sent = Clock::now();
      s->send_keys({key});
      EXPECT_TRUE(TmuxSession::wait_for(
          [&] { return s->capture(true).find(selected) != std::string::npos; }, 2s))
          << s->capture(true);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
      if (ms.count() > slowest_ms) slowest_ms = ms.count();
    }
  }
  s->send_keys({"/"});
  s->send_text("ZZQX");
  EXPECT_TRUE(s->wait_for_text("Search: ZZQX_", 2s)) << s->capture();
  s->send_keys({"Enter"});

  stop = true;
  flooder.join();
  const double seconds =
      std::chrono::duration<double>(Clock::now() - flood_started).count();
  std::cout << "junk frames sent: " << bursts * 200 << " in " << seconds
            << " s; slowest key to screen: " << slowest_ms << " ms" << std::endl;
  EXPECT_GE(bursts.load(), 10u);

  // The junk added nothing (the two symbols are ZZFL and ZZQX), and a real update behind it
  // still arrives on the same connection.
  ASSERT_TRUE(sim->command("set ZZQX 9.99"));
  ASSERT_TRUE(s->wait_for_text("ZZQX       9.99", 5s)) << s->capture();
  const std::string screen = s->capture();
  EXPECT_NE(screen.find("602 symbols"), std::string::npos) << screen;
  EXPECT_NE(screen.find(kConnected), std::string::npos) << screen;
  EXPECT_EQ(sim->lines_starting_with("upgraded ").size(), 1u);
  EXPECT_TRUE(sim->lines_starting_with("closed ").empty());
  quit(*s);
}

}  // namespace
}  // namespace e2e
