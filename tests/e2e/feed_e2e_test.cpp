// The real client in tmux against the feed simulator: connecting, losing the
// connection and getting it back, refused and stalled upgrades, frame kinds, bad
// messages and the API key in the request.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/client_session.hpp"

namespace e2e {
namespace feed_e2e_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tickerloom::test::kQuietMarket;
using tickerloom::test::SimProcess;

// Milliseconds from `from` to now.
long long ms_since(Clock::time_point from) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
}

// Filters the table down to sym through the search box.
void search_for(const TmuxSession& s, const std::string& sym) {
  s.send_keys({"/"});
  s.send_text(sym);
  s.send_keys({"Enter"});
}

std::vector<std::string> quiet_plus(std::vector<std::string> extra) {
  std::vector<std::string> args = kQuietMarket;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(FeedE2E, DataAppearsAndStatusReadsConnected) {
  auto sim = SimProcess::start(kQuietMarket);
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  EXPECT_NE(s->capture().find("600 symbols"), std::string::npos) << s->capture();

  // A new symbol pushed by the feed shows up in the filtered table with its price,
  // and a later price replaces it.
  ASSERT_TRUE(sim->command("set ZZQX 123.45"));
  search_for(*s, "ZZQX");
  ASSERT_TRUE(s->wait_for_text("ZZQX     123.45", 3s)) << s->capture();
  EXPECT_NE(s->capture().find("601 symbols"), std::string::npos) << s->capture();
  ASSERT_TRUE(sim->command("set ZZQX 7.5"));
  ASSERT_TRUE(s->wait_for_text("ZZQX       7.50", 3s)) << s->capture();
  quit(*s);
}

TEST(FeedE2E, LostConnectionShowsAtOnceKeepsRowsAndReconnectsAfterFiveSeconds) {
  for (const char* how : {"close bye", "drop"}) {
    SCOPED_TRACE(how);
    auto sim = SimProcess::start(kQuietMarket);
    ASSERT_TRUE(sim);
    auto s = start_client(*sim);
    ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
    ASSERT_TRUE(sim->command("set ZZQX 42.42"));
    search_for(*s, "ZZQX");
    ASSERT_TRUE(s->wait_for_text("ZZQX      42.42", 3s)) << s->capture();

    ASSERT_TRUE(sim->command(how));
    const auto lost = Clock::now();
    ASSERT_TRUE(s->wait_for_text(kDisconnected, 300ms)) << s->capture();
    const std::string during = s->capture();
    EXPECT_NE(during.find("ZZQX      42.42"), std::string::npos) << during;
    EXPECT_NE(during.find("601 symbols"), std::string::npos) << during;

    // Still down a moment before the retry, with the rows kept.
    bool came_back_early = false;
    TmuxSession::wait_for([&] {
      const std::string screen = s->capture();
      if (screen.find(kConnected) != std::string::npos) {
        came_back_early = true;
        return true;
      }
      return false;
    }, std::chrono::milliseconds(4500 - ms_since(lost)));
    EXPECT_FALSE(came_back_early) << "reconnected after " << ms_since(lost) << " ms";
    EXPECT_NE(s->capture().find("ZZQX      42.42"), std::string::npos) << s->capture();

    // Back about five seconds after the loss.
    ASSERT_TRUE(s->wait_for_text(kConnected, std::chrono::milliseconds(7000 - ms_since(lost))))
        << s->capture();
    EXPECT_TRUE(sim->wait_for_lines("upgraded ", 2, 1s));
    quit(*s);
  }
}

TEST(FeedE2E, RefusedUpgradesStayDisconnectedRetryEveryFiveSecondsAndKeysWork) {
  auto sim = SimProcess::start(quiet_plus({"--refuse", "503"}));
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(sim->wait_for_lines("refused ", 1, 5s));
  ASSERT_TRUE(s->wait_for_text(kDisconnected, 2s)) << s->capture();

  // The keys work while the feed is down.
  s->send_keys({"3"});
  ASSERT_TRUE(s->wait_for_text("[3:Losers]", 2s));
  s->send_keys({"/"});
  s->send_text("abc");
  ASSERT_TRUE(s->wait_for_text("Search: abc_", 2s)) << s->capture();
  s->send_keys({"Escape"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s->capture().find("Search: abc") == std::string::npos; }, 2s))
      << s->capture();

  // One more attempt about five seconds later, and none in between.
  ASSERT_TRUE(sim->wait_for_lines("refused ", 2, 8s));
  const auto refused = sim->lines_starting_with("refused ");
  EXPECT_NE(refused[0].text.find(" 503"), std::string::npos) << refused[0].text;
  const long long gap = ms_between(refused[0], refused[1]);
  EXPECT_GE(gap, 4500);
  EXPECT_LE(gap, 6500);
  EXPECT_TRUE(sim->lines_starting_with("upgraded ").empty());
  EXPECT_NE(s->capture().find(kDisconnected), std::string::npos) << s->capture();
  quit(*s);
}

TEST(FeedE2E, BinaryFramesApply) {
  auto sim = SimProcess::start(quiet_plus({"--binary"}));
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  ASSERT_TRUE(s->wait_for_text("600 symbols", 3s)) << s->capture();
  ASSERT_TRUE(sim->command("set ZZQX 3.25"));
  search_for(*s, "ZZQX");
  ASSERT_TRUE(s->wait_for_text("ZZQX       3.25", 3s)) << s->capture();
  quit(*s);
}

TEST(FeedE2E, InvalidMessagesChangeNothing) {
  auto sim = SimProcess::start(quiet_plus({"--invalid-every", "1"}));
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
  ASSERT_TRUE(s->wait_for_text("600 symbols", 3s)) << s->capture();
  s->send_keys({"8"});
  std::this_thread::sleep_for(300ms);
  const std::string before = s->capture();

  for (const char* bad : {"text not-json", "text {\"type\":\"nonsense\"}", "text {\"type\":\"update\"}",
                          "text [1,2,3]", "binary not-json"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(sim->command(bad));
  }
  // An update sent after them still arrives, so they were all read and passed over.
  ASSERT_TRUE(sim->command("set ZZQX 9.99"));
  ASSERT_TRUE(s->wait_for_text("601 symbols", 3s)) << s->capture();
  const std::string after = s->capture();
  // The table (the All view, where the new last-in-order row is past the shown
  // rows) is as it was; only the summary moved with the one new row.
  const auto table = [](const std::string& screen) { return screen.substr(screen.find("[1:Volume]")); };
  EXPECT_EQ(table(before), table(after));
  EXPECT_NE(after.find(kConnected), std::string::npos) << after;
  EXPECT_TRUE(sim->lines_starting_with("closed ").empty());
  EXPECT_EQ(sim->lines_starting_with("upgraded ").size(), 1u);
  quit(*s);
}

TEST(FeedE2E, ApiKeyIsSentPercentEncoded) {
  const std::string key = "a&b c%d#e";
  auto sim = SimProcess::start(quiet_plus({"--api-key", key}));
  ASSERT_TRUE(sim);
  {
    auto s = start_client(*sim, " --api-key " + shell_quote(key));
    ASSERT_TRUE(s->wait_for_text(kConnected)) << s->capture();
    ASSERT_TRUE(sim->wait_for_lines("upgraded ", 1, 2s));
    const std::string target = sim->lines_starting_with("upgraded ").front().text;
    EXPECT_NE(target.find("api_key=a%26b%20c%25d%23e"), std::string::npos) << target;
    quit(*s);
  }
  {
    SCOPED_TRACE("a different key is turned away");
    auto s = start_client(*sim, " --api-key " + shell_quote("a&b c%d#f"));
    ASSERT_TRUE(sim->wait_for_lines("refused ", 1, 5s));
    EXPECT_NE(sim->lines_starting_with("refused ").front().text.find(" 401"), std::string::npos);
    ASSERT_TRUE(s->wait_for_text(kDisconnected, 2s)) << s->capture();
    EXPECT_EQ(sim->lines_starting_with("upgraded ").size(), 1u);
    quit(*s);
  }
}

TEST(FeedE2E, StalledHandshakeEndsAndIsRetriedWhileTheScreenStaysLive) {
  auto sim = SimProcess::start(quiet_plus({"--stall"}));
  ASSERT_TRUE(sim);
  auto s = start_client(*sim);
  ASSERT_TRUE(sim->wait_for_lines("connection ", 1, 5s));
  ASSERT_TRUE(s->wait_for_text(kDisconnected, 2s)) << s->capture();

  // Mid-stall the screen still answers keys.
  std::this_thread::sleep_for(2s);
  s->send_keys({"/"});
  s->send_text("xyz");
  ASSERT_TRUE(s->wait_for_text("Search: xyz_", 2s)) << s->capture();
  s->send_keys({"Escape"});
  ASSERT_TRUE(TmuxSession::wait_for([&] { return s->capture().find("Search: xyz") == std::string::npos; }, 2s))
      << s->capture();
  s->send_keys({"2"});
  EXPECT_NE(s->capture().find(kDisconnected), std::string::npos) << s->capture();

  // The handshake gives up after ten seconds and a new attempt follows five later.
  ASSERT_TRUE(sim->wait_for_lines("connection ", 2, 19s)) << s->capture();
  const auto conns = sim->lines_starting_with("connection ");
  const long long gap = ms_between(conns[0], conns[1]);
  EXPECT_GE(gap, 14000);
  EXPECT_LE(gap, 17500);
  EXPECT_NE(s->capture().find(kDisconnected), std::string::npos) << s->capture();
  quit(*s);
}

}  // namespace
}  // namespace e2e
