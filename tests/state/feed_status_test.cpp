// What the state keeps of the feed connection: the message rate, the counts, and how the
// connection cycle's notes move the connection's history.

#include "state/feed_status.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "state/app.hpp"
#include "state/parse.hpp"

namespace tickerloom {
namespace feed_status_test {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock::time_point;

TEST(FeedRecord, RateCountsTheTenWholeSecondsBeforeNow) {
  const Steady t0 = Steady{} + 1000s;
  FeedTraffic traffic;
  EXPECT_EQ(traffic.per_second(t0, Steady{}), 0.0);
  EXPECT_FALSE(traffic.last_received_at());
  for (int i = 0; i < 30; ++i) traffic.received(1, t0 + 100ms);  // second 1000
  for (int i = 0; i < 20; ++i) traffic.received(1, t0 + 5s);     // second 1005
  EXPECT_EQ(traffic.last_received_at(), t0 + 5s);
  // Within second 1005 only 1000 has ended; the running second is left out.
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 5500ms, Steady{}), 3.0);
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 6s, Steady{}), 5.0);
  // A connection made in second 1003 counts none of second 1000's.
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 6s, t0 + 3500ms), 2.0);
  // Second 1000 leaves the window when second 1011 starts; 1005 stays until 1016.
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 10s, Steady{}), 5.0);
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 11s, Steady{}), 2.0);
  // A slot reused a full turn later starts from zero, not from the old second's count.
  traffic.received(1, t0 + 11s + 200ms);
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 12s, Steady{}), 2.1);
  EXPECT_DOUBLE_EQ(traffic.per_second(t0 + 16s, Steady{}), 0.1);
  EXPECT_EQ(traffic.total(), (FeedCounts{51, 51}));
}

std::string update(const std::string& sym) {
  return R"({"type":"update","symbols":[{"sym":")" + sym +
         R"(","last":10,"vol":100,"hod":11,"hodc":1,"dvol":1000,"tc":5,"vpm":2}]})";
}

TEST(FeedRecord, MessagesAreCountedPingsAndJunkIncludedControlPayloadsNot) {
  Shared shared(50);
  MessageReader reader;
  const std::string a = update("AAA");
  const std::string ping = R"({"type":"ping"})";
  apply_ws_message(shared, a, reader);
  apply_ws_message(shared, ping, reader);
  apply_ws_message(shared, "not json", reader);
  apply_control_payload(shared, "", reader);
  apply_control_payload(shared, update("BBB"), reader);  // a close reason that is a message

  const FeedStatus& feed = shared.app.feed;
  EXPECT_EQ(feed.traffic.total(), (FeedCounts{3, a.size() + ping.size() + 8}));
  EXPECT_EQ(feed.connection(), feed.traffic.total());
  ASSERT_TRUE(feed.traffic.last_received_at());
  // The control payload is applied all the same.
  EXPECT_TRUE(shared.app.symbols.find("BBB"));
  // The update moved the rows' age.
  ASSERT_TRUE(shared.app.last_message_at);
}

TEST(FeedRecord, ConnectingStartsTheConnectionsCountsAndClearsTheAttempts) {
  Shared shared(50);
  MessageReader reader;
  note_feed_target(shared, "WebSocket", "ws://h:1/p?api_key=***");
  ASSERT_TRUE(shared.app.feed.since);
  note_attempt_started(shared);
  note_attempt_ended(shared, "connection refused by h:1", Steady{} + 5s);
  note_attempt_started(shared);
  EXPECT_EQ(shared.app.feed.attempts, 2u);
  EXPECT_FALSE(shared.app.connected);
  EXPECT_EQ(shared.app.feed.last_failure, "connection refused by h:1");
  ASSERT_TRUE(shared.app.feed.last_failure_at);
  EXPECT_EQ(shared.app.retry_at, Steady{} + 5s);

  set_connected(shared, true);
  EXPECT_TRUE(shared.app.connected);
  EXPECT_EQ(shared.app.feed.attempts, 0u);
  apply_ws_message(shared, update("AAA"), reader);
  EXPECT_EQ(shared.app.feed.connection().messages, 1u);
  // The failure stays to be read after the connection is back.
  EXPECT_EQ(shared.app.feed.last_failure, "connection refused by h:1");

  note_attempt_ended(shared, "the server closed the connection (1000 bye)", Steady{} + 10s);
  EXPECT_FALSE(shared.app.connected);
  note_attempt_started(shared);
  set_connected(shared, true);
  EXPECT_EQ(shared.app.feed.connection().messages, 0u);
  EXPECT_EQ(shared.app.feed.traffic.total().messages, 1u);
  EXPECT_EQ(shared.app.feed.transport, "WebSocket");
}

TEST(FeedRecord, QuicFiguresBelongToOneAttempt) {
  Shared shared(50);
  QuicFeedStats stats;
  stats.packets_sent = 7;
  note_quic_stats(shared, stats);
  ASSERT_TRUE(shared.app.feed.quic);
  EXPECT_EQ(shared.app.feed.quic->packets_sent, 7u);
  note_attempt_started(shared);
  EXPECT_FALSE(shared.app.feed.quic);
}

}  // namespace feed_status_test
}  // namespace tickerloom
