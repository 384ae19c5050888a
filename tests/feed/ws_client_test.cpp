// The real feed task against tickerloom-sim on loopback, with shortened timings.
#include "feed/ws_client.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/feed_start.hpp"
#include "support/deaf_ws_server.hpp"
#include "support/feed_runner.hpp"
#include "support/one_attempt.hpp"
#include "support/sim_process.hpp"

namespace tickerloom::feed {
namespace ws_client_test {

using namespace std::chrono_literals;
using test::FeedRunner;
using test::SimProcess;

// The first duration is the delay before the next attempt, the second the limit on an upgrade that
// gets no answer.
constexpr WsClientOptions kFast{std::chrono::milliseconds(300), std::chrono::milliseconds(500)};
// An upper bound for waits that normally end much sooner, so raising it does not slow a passing
// run.
constexpr auto kWait = 5s;

// The port is taken from the running simulator, so several can run side by side. The path may
// bring its own query.
std::string url_of(const SimProcess& sim, std::string_view path = "/api/ws/scanner") {
  return "ws://127.0.0.1:" + std::to_string(sim.port()) + std::string(path);
}

bool has_symbol(const App& app, const std::string& sym) { return app.symbols.contains(sym); }

// A complete one-row update, small enough for a ping payload or a close reason.
std::string tiny_update(const std::string& sym) {
  // The symbol is inserted without escaping, so it must not contain quotes or backslashes. With
  // three letters the text is 101 bytes; a ping holds at most 125 and a close reason 123, which
  // leaves room for symbols of up to 25 letters.
  return R"({"type":"update","symbols":[{"sym":")" + sym +
         R"(","last":1,"vol":1,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})";
}

TEST(WsClient, SnapshotArrivesConnectedAndUpdatesFollow) {
  auto sim = SimProcess::start({"--symbols", "50", "--rate", "20", "--batch", "5", "--seed", "7"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until(
      [](const App& a) { return a.connected && a.symbols.size() == 50 && !a.ah_rows.empty(); },
      kWait));

  // A believable market: named, sectored rows whose numbers hang together.
  const test::AppCopy first = feed.snapshot();
  for (const auto& [sym, row] : first.symbols) {
    SCOPED_TRACE(sym);
    EXPECT_EQ(row.sym, sym);
    EXPECT_TRUE(row.name && !row.name->empty());
    EXPECT_TRUE(row.sector && !row.sector->empty());
    EXPECT_GT(row.last, 0);
    EXPECT_GE(row.hod, row.last);
    EXPECT_GT(row.vol, 0);
    EXPECT_GT(row.dvol, 0);
    EXPECT_GT(row.tc, 0);
    EXPECT_TRUE(row.chg && row.rvol && row.gap);
  }
  ASSERT_TRUE(feed.wait_until([&](const App& a) { return test::rows_by_symbol(a.symbols) != first.symbols; }, kWait))
      << "no update changed a row";
  EXPECT_EQ(sim->lines_starting_with("upgraded 1 /api/ws/scanner").size(), 1u);

  // A pushed price arrives as an update, and the simulator says when it wrote it.
  ASSERT_TRUE(sim->command("set ZZTOP 123.45"));
  EXPECT_TRUE(feed.wait_until(
      [](const App& a) { return has_symbol(a, "ZZTOP") && a.symbols.find("ZZTOP")->last == 123.45; },
      kWait));
  EXPECT_TRUE(sim->wait_for_lines("sent set ZZTOP 123.4500 ", 1, kWait));
}

TEST(WsClient, ALargeMarketArrivesWholeAndTheSameSeedGivesTheSameMarket) {
  // With rate 0 no updates follow the snapshot, so neither market can move on before the two are
  // compared.
  const std::vector<std::string> args{"--symbols", "10000", "--rate", "0", "--seed", "42"};
  auto sim_a = SimProcess::start(args);
  auto sim_b = SimProcess::start(args);
  ASSERT_TRUE(sim_a && sim_b);
  FeedRunner a(url_of(*sim_a), kFast);
  FeedRunner b(url_of(*sim_b), kFast);
  const auto whole = [](const App& app) { return app.symbols.size() == 10000; };
  ASSERT_TRUE(a.wait_until(whole, kWait));
  ASSERT_TRUE(b.wait_until(whole, kWait));
  EXPECT_EQ(a.snapshot().symbols, b.snapshot().symbols);
  EXPECT_EQ(a.snapshot().ah_rows, b.snapshot().ah_rows);
}

TEST(WsClient, ServerCloseDisconnectsAtOnceKeepsRowsAndReconnectsAfterTheDelay) {
  // A full second between attempts leaves a clear stretch in which the client is disconnected and
  // its kept rows can be looked at.
  constexpr WsClientOptions options{std::chrono::milliseconds(1000), std::chrono::milliseconds(500)};
  auto sim = SimProcess::start({"--symbols", "30", "--rate", "0"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), options);
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 30; },
                              kWait));

  // Read before the command is sent, so the measured time includes the command's own trip and can
  // only overstate the client's delay.
  const auto closed_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(sim->command("close"));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return !a.connected; }, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 500ms) << "not disconnected at once";
  EXPECT_EQ(feed.snapshot().symbols.size(), 30u) << "rows lost while disconnected";

  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
  // The simulator's event lines may reach us a moment after the client has reconnected.
  ASSERT_TRUE(sim->wait_for_lines("closed 1", 1, kWait));
  ASSERT_TRUE(sim->wait_for_lines("connection 2 ", 1, kWait));
  const auto closed = sim->lines_starting_with("closed 1");
  const auto reconnect = sim->lines_starting_with("connection 2 ");
  ASSERT_EQ(closed.size(), 1u);
  ASSERT_EQ(reconnect.size(), 1u);
  // Both times come from the simulator's event lines, so delays in this test's own polling do not
  // enter the gap.
  const auto gap = reconnect[0].at - closed[0].at;
  // 100 ms below the configured delay, to allow for the two events being stamped at slightly
  // different moments.
  EXPECT_GE(gap, 900ms) << "reconnected before the retry delay";
  EXPECT_LT(gap, 3000ms) << "reconnected long after the retry delay";
  EXPECT_EQ(feed.snapshot().symbols.size(), 30u);
}

TEST(WsClient, MessagesUpTo64MiBAreAppliedAndALargerOneEndsOnlyThatConnection) {
  // Each message in frames of 64 KiB: a message is whole only after all of its frames, and a
  // message over the limit shows only as its frames add up.
  auto sim = SimProcess::start({"--symbols", "8", "--rate", "0", "--fragment", "65536"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                              kWait));

  // 20 MB: past Beast's default limit of 16 MiB, well within ours.
  ASSERT_TRUE(sim->command("frame pad 20000000 BIG20"));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.symbols.contains("BIG20"); }, 30s));
  EXPECT_TRUE(feed.connected());
  EXPECT_EQ(sim->lines_starting_with("upgraded ").size(), 1u) << "the 20 MB message cost a reconnect";

  // 70 MB: over the limit; the attempt ends and the next one follows after the retry delay.
  // The client reads up to the limit first, which takes a while under the sanitizers.
  ASSERT_TRUE(sim->command("frame pad 70000000 BIG70"));
  ASSERT_TRUE(sim->wait_for_lines("upgraded ", 2, 60s)) << "no new attempt after the oversized message";
  // BIG20 made nine rows. Being back at eight shows that the new connection's snapshot replaced
  // the table, not merely that the client reconnected.
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 8; },
                              kWait));
  EXPECT_FALSE(feed.snapshot().symbols.contains("BIG70"));
  EXPECT_EQ(kMaxWsMessage, 64u * 1024 * 1024);
}

TEST(WsClient, RefusedUpgradesKeepItDisconnectedWithOneAttemptPerDelay) {
  for (const char* status : {"503", "403"}) {
    SCOPED_TRACE(status);
    auto sim = SimProcess::start({"--refuse", status, "--rate", "0"});
    ASSERT_TRUE(sim);
    constexpr WsClientOptions options{std::chrono::milliseconds(250),
                                      std::chrono::milliseconds(500)};
    FeedRunner feed(url_of(*sim), options);
    // Four refusals give three gaps to measure, and make the access to refused[0] below valid.
    ASSERT_TRUE(sim->wait_for_lines("refused ", 4, kWait));
    EXPECT_FALSE(feed.connected());
    // A refused upgrade must not count as a connection at any point, neither here nor in the
    // client's connected flag.
    EXPECT_TRUE(sim->lines_starting_with("upgraded").empty());

    const auto refused = sim->lines_starting_with("refused ");
    EXPECT_EQ(refused[0].text, "refused 1 " + std::string(status));
    for (std::size_t i = 1; i < refused.size(); ++i) {
      const auto gap = refused[i].at - refused[i - 1].at;
      // The bounds sit around the 250 ms delay: a little slack below, and plenty above for a
      // loaded machine.
      EXPECT_GE(gap, 200ms) << "attempt " << i << " came too early";
      EXPECT_LT(gap, 1500ms) << "attempt " << i << " came too late";
    }
  }
}

TEST(WsClient, BinaryFramesApplyLikeTextFrames) {
  auto sim = SimProcess::start({"--symbols", "40", "--rate", "0", "--binary"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.symbols.size() == 40; }, kWait));
  // The snapshot already came in binary frames; this adds a single update sent the same way.
  ASSERT_TRUE(sim->command("binary " + tiny_update("BIN")));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return has_symbol(a, "BIN"); }, kWait));
}

TEST(WsClient, InvalidTextsChangeNothingAndKeepTheConnection) {
  auto sim = SimProcess::start({"--symbols", "20", "--rate", "0"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until(
      [](const App& a) { return a.symbols.size() == 20 && !a.ah_rows.empty(); }, kWait));
  const test::AppCopy before = feed.snapshot();

  const char* invalid[] = {
      "text not json at all",
      "text [1,2,3]",
      R"(text {"type":"snapshot"})",
      R"(text {"type":"snapshot","symbols":[{"sym":"NOPE"}]})",
      R"(text {"type":"update","symbols":[]} {"type":"snapshot","symbols":[]})",
      R"(text {"type":"Snapshot","symbols":[]})",
      R"(binary {"type":"afterhours","symbols":[{"sym":"AH"}]})",
      "text",  // an empty message
  };
  for (const char* command : invalid) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(sim->command(command));
  }
  // Messages apply in order: once this one is in, every invalid one has been seen.
  ASSERT_TRUE(sim->command("text " + tiny_update("MARK")));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return has_symbol(a, "MARK"); }, kWait));

  test::AppCopy after = feed.snapshot();
  after.symbols.erase("MARK");
  EXPECT_EQ(after.symbols, before.symbols);
  EXPECT_EQ(after.ah_rows, before.ah_rows);
  EXPECT_TRUE(after.connected);
  EXPECT_EQ(sim->lines_starting_with("connection ").size(), 1u);
}

TEST(WsClient, InvalidUtf8InABinaryFrameIsDroppedAndTheConnectionStays) {
  auto sim = SimProcess::start({"--symbols", "5", "--rate", "0"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 5; },
                              kWait));
  ASSERT_TRUE(sim->command("bad-utf8 binary"));
  ASSERT_TRUE(sim->command("text " + tiny_update("MARK")));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return has_symbol(a, "MARK"); }, kWait));
  const test::AppCopy after = feed.snapshot();
  EXPECT_FALSE(after.symbols.contains("UTF8X"));
  EXPECT_TRUE(after.connected);
  EXPECT_TRUE(sim->lines_starting_with("closed").empty());
}

TEST(WsClient, InvalidUtf8InATextFrameFailsTheConnection) {
  auto sim = SimProcess::start({"--symbols", "5", "--rate", "0"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 5; },
                              kWait));
  ASSERT_TRUE(sim->command("bad-utf8 text"));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return !a.connected; }, 2s));
  EXPECT_TRUE(sim->wait_for_lines("closed 1", 1, 2s));
  EXPECT_FALSE(feed.snapshot().symbols.contains("UTF8X"));
  // A failed connection is a lost connection: the cycle comes back.
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
  EXPECT_TRUE(sim->wait_for_lines("upgraded 2 ", 1, kWait));
}

TEST(WsClient, PingPayloadAndCloseReasonAreHandedOverAsText) {
  auto sim = SimProcess::start({"--symbols", "5", "--rate", "0"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected && a.symbols.size() == 5; },
                              kWait));
  // The payload is a complete update, so a new row is proof that it went through the same handling
  // as a message.
  ASSERT_TRUE(sim->command("ping " + tiny_update("PNG")));
  ASSERT_TRUE(feed.wait_until([](const App& a) { return has_symbol(a, "PNG"); }, kWait));
  EXPECT_TRUE(feed.connected());

  ASSERT_TRUE(sim->command("close " + tiny_update("CLS")));
  // The row is waited for first: the snapshot after a reconnect replaces the table and would take
  // CLS away again.
  ASSERT_TRUE(feed.wait_until([](const App& a) { return has_symbol(a, "CLS"); }, kWait));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return !a.connected; }, 2s));
}

TEST(WsClient, ApiKeyArrivesPercentEncodedAsTheApiKeyParameter) {
  struct KeyCase {
    const char* name;
    std::string key;
    const char* path;  // with or without a query of its own
  };
  // Each key has characters that would change the query if sent as they are. An unescaped "&"
  // would start a second parameter, "#" would cut the rest off as a fragment, and "100%25%" would
  // be decoded, so it has to travel as 100%2525%25. The path with ?v=2 checks that the key joins
  // an existing query.
  const KeyCase cases[] = {
      {"plain key", "Key-1_2.3~", "/api/ws/scanner"},
      {"ampersand", "a&api_key=b", "/api/ws/scanner"},
      {"hash", "x#y", "/api/ws/scanner"},
      {"blanks", " with blanks ", "/api/ws/scanner"},
      {"percent", "100%25%", "/api/ws/scanner"},
      {"plus, equals, slash, question mark", "a+b=c/d?e", "/api/ws/scanner?v=2"},
      {"UTF-8", "kl\xC3\xA9", "/api/ws/scanner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = SimProcess::start({"--api-key", c.key, "--symbols", "3", "--rate", "0"});
    ASSERT_TRUE(sim);
    FeedRunner feed(ws_connection_url(url_of(*sim, c.path), c.key), kFast);
    EXPECT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
    // Being connected could also follow a refused first try, so this makes sure the key was
    // accepted at once.
    EXPECT_TRUE(sim->lines_starting_with("refused").empty());
  }
}

TEST(WsClient, WrongOrMissingKeyIsRefusedAndRetried) {
  auto sim = SimProcess::start({"--api-key", "a&b", "--rate", "0"});
  ASSERT_TRUE(sim);
  // "a" is what remains of "a&b" when it is cut at the ampersand, so it must not pass for the real
  // key.
  FeedRunner wrong(ws_connection_url(url_of(*sim), std::string("a")), kFast);
  FeedRunner missing(url_of(*sim), kFast);
  // Two clients share these lines, so four refusals mean that at least one of them has tried
  // again.
  ASSERT_TRUE(sim->wait_for_lines("refused ", 4, kWait));
  for (const auto& line : sim->lines_starting_with("refused ")) {
    EXPECT_TRUE(line.text.ends_with(" 401")) << line.text;
  }
  EXPECT_FALSE(wrong.connected());
  EXPECT_FALSE(missing.connected());
}

TEST(WsClient, StalledUpgradeEndsAfterTheTimeoutAndIsRetried) {
  constexpr WsClientOptions options{std::chrono::milliseconds(200), std::chrono::milliseconds(400)};
  auto sim = SimProcess::start({"--stall", "--rate", "0"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), options);
  // A second close can come only from a second attempt, so both the timeout and the retry are
  // covered.
  ASSERT_TRUE(sim->wait_for_lines("closed ", 2, kWait));
  EXPECT_FALSE(feed.connected());
  const auto opened = sim->lines_starting_with("connection ");
  const auto closed = sim->lines_starting_with("closed ");
  ASSERT_GE(opened.size(), 2u);
  // The client gives up after its timeout, then waits its delay before the next attempt.
  const auto held = closed[0].at - opened[0].at;
  EXPECT_GE(held, 350ms);
  EXPECT_LT(held, 2s);
  // From the first close to the second open, set against the 200 ms delay. Timeout and delay run
  // one after the other, so the two are measured separately.
  const auto pause = opened[1].at - closed[0].at;
  EXPECT_GE(pause, 150ms);
  EXPECT_LT(pause, 1500ms);
}

// Regression: a server that stopped answering after the upgrade kept the feed "Connected"
// for ever. The idle time is shortened to 1 s; the client pings after half of it.
TEST(WsClient, AServerThatNeitherSendsNorReadsIsCutAfterTheIdleTime) {
  test::DeafWsServer server;
  ASSERT_NE(server.port(), 0);
  const WsClientOptions options{300ms, 500ms, 1000ms};
  const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/api/ws/scanner";
  test::OneAttempt attempt([&](const FeedHandlers& feed) { return ws_read_feed(url, options, feed); });
  ASSERT_TRUE(attempt.wait_connected(kWait));
  const auto ended = attempt.wait_end(kWait);
  ASSERT_TRUE(ended) << "the attempt is still connected";
  EXPECT_EQ(*ended, "nothing from the server for 1 s");
  const auto silent = attempt.ended_at() - attempt.connected_at();
  EXPECT_GE(silent, 900ms) << "cut before the idle time had passed";
  EXPECT_LT(silent, 3000ms);
}

// Regression: Beast's keep-alive pings on a fixed tick and cut a server whose messages came
// less than the idle time apart whenever a tick found no pong. Silence is measured from the
// last byte that came.
TEST(WsClient, AServerThatSendsWithinTheIdleTimeIsKeptWithoutAnsweringPings) {
  test::DeafWsServer server(700ms);
  ASSERT_NE(server.port(), 0);
  const WsClientOptions options{300ms, 500ms, 1000ms};
  const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/api/ws/scanner";
  test::OneAttempt attempt([&](const FeedHandlers& feed) { return ws_read_feed(url, options, feed); });
  ASSERT_TRUE(attempt.wait_connected(kWait));
  const auto ended = attempt.wait_end(4s);
  EXPECT_FALSE(ended) << *ended;
}

TEST(WsClient, ASilentServerThatAnswersPingsStaysConnected) {
  // A snapshot on connect, then nothing at all; the simulator's library answers pings.
  auto sim = SimProcess::start(test::kQuietMarket);
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), WsClientOptions{300ms, 500ms, 1000ms});
  ASSERT_TRUE(feed.wait_until([](const App& a) { return a.connected; }, kWait));
  // Three and a half idle times: any cut would show as disconnected or as a second upgrade.
  EXPECT_FALSE(feed.wait_until([](const App& a) { return !a.connected; }, 3500ms))
      << feed.snapshot().feed.last_failure;
  EXPECT_EQ(sim->lines_starting_with("upgraded ").size(), 1u);
}

TEST(WsClient, CloseAfterNMessagesReconnectsAndKeepsGoing) {
  // The simulator ends a connection after five messages while updates keep flowing, so the closes
  // fall in the middle of traffic.
  auto sim = SimProcess::start({"--symbols", "10", "--rate", "50", "--batch", "2",
                                "--close-after", "5"});
  ASSERT_TRUE(sim);
  FeedRunner feed(url_of(*sim), kFast);
  // A third upgrade means that two closes were survived. The trailing space keeps the number from
  // matching 30 and above.
  ASSERT_TRUE(sim->wait_for_lines("upgraded 3 ", 1, kWait));
  EXPECT_TRUE(feed.wait_until([](const App& a) { return a.symbols.size() == 10; }, kWait));
}

}  // namespace
}  // namespace tickerloom::feed
