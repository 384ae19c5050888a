// The feed overlay: its lines for a connected and a failing feed, the wrapping of a long
// failure, the QUIC figures, and its place over the screen.

#include "ui/feed_overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/local_time.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"

namespace tickerloom::ui {
namespace feed_overlay_test {

using namespace std::chrono_literals;

// Joins the spans of a line into one string and strips the trailing spaces, so the tests compare
// neither styles nor right-hand padding. A blank line becomes an empty string instead of being
// dropped, which keeps the indexes used below in step with the drawn lines.
std::vector<std::string> texts(const std::vector<term::Line>& lines) {
  std::vector<std::string> out;
  for (const term::Line& line : lines) {
    std::string text;
    for (const term::Span& span : line.spans) text += span.content;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out.push_back(text);
  }
  return out;
}

TEST(FeedBytes, ByteText) {
  struct Case {
    std::uint64_t bytes;
    const char* expected;
  };
  // Units are decimal with one decimal place, and the unit is chosen after rounding: 999949 still
  // reads 999.9 KB, while 999950 would round to 1000.0 KB and so becomes 1.0 MB.
  const Case cases[] = {{0, "0 B"},           {999, "999 B"},         {1000, "1.0 KB"},
                        {12345, "12.3 KB"},   {999949, "999.9 KB"},   {999950, "1.0 MB"},
                        {4'600'000, "4.6 MB"}, {1'234'000'000, "1.2 GB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(byte_text(c.bytes), c.expected);
  }
}

class FeedOverlay : public ::testing::Test {
 protected:
  FeedOverlay() {
    app.feed.transport = "WebSocket";
    app.feed.address = "ws://feed.host:8765/ws?api_key=***";
    app.feed.since = wall;
  }
  App app{50};
  // Far enough from the clock's zero that times such as now - 100s stay positive.
  const SteadyTime now = SteadyTime{} + 1000s;
  const std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
  // Must stay declared after wall, since members are initialised in declaration order. Taking the
  // expected text from the same instant keeps the tests independent of the time zone and hour they
  // run in.
  const std::string clock = local_time_text(wall);
};

TEST_F(FeedOverlay, ConnectedShowsSinceCountsRateAndAge) {
  // Traffic from before this connection: 1000 x 4587 = 4,587,000 bytes. It counts towards "This
  // run" but not towards "Connection".
  for (int i = 0; i < 1000; ++i) app.feed.traffic.received(4587, now - 100s);
  app.connected = true;
  // The snapshot has to fall between the two batches, because "Connection" is the total less this
  // value. Taken earlier it would show 1042 messages, taken later none.
  app.feed.at_connect = app.feed.traffic.total();
  app.feed.connected_at = now - 60s;
  // 42 messages of 12,345 bytes in all; 26 of them in the last ten whole seconds.
  for (int i = 0; i < 16; ++i) app.feed.traffic.received(300, now - 20s);
  // These 25 and the one below fall inside the ten-second window, giving 26 / 10 = 2.6 a second;
  // the 16 from 20 s ago do not. With 12,345 bytes added, the run comes to 4,599,345 bytes, shown
  // as 4.6 MB.
  for (int i = 0; i < 25; ++i) app.feed.traffic.received(300, now - 3s);
  app.feed.traffic.received(45, now - 1200ms);
  EXPECT_EQ(texts(feed_lines(app, now, 76)), (std::vector<std::string>{
                                                 "  Transport     WebSocket",
                                                 "  Address       ws://feed.host:8765/ws?api_key=***",
                                                 "  State         ● Connected since " + clock,
                                                 "  Last failure  none",
                                                 "  Connection    42 messages, 12.3 KB",
                                                 "  This run      1042 messages, 4.6 MB",
                                                 "  Rate          2.6 messages a second over the last 10 s",
                                                 "  Last message  1.2s ago",
                                             }));
}

TEST_F(FeedOverlay, DisconnectedShowsTheCountdownAttemptsAndAWrappedFailure) {
  // The countdown rounds up, so 2.5 s left reads "3s".
  app.retry_at = now + 2500ms;
  app.feed.attempts = 3;
  app.feed.last_failure =
      "authentication refused: {\"status\":\"denied\",\"reason\":\"this key was revoked on the first of the month\"}";
  app.feed.last_failure_at = wall;
  // At width 60 the failure text starts at column 26, after the label and the clock, which leaves
  // 34 columns. It breaks at spaces: "key was revoked on the first of" takes 31, and another "
  // the" would make 35.
  const auto lines = texts(feed_lines(app, now, 60));
  const std::vector<std::string> expected = {
      "  Transport     WebSocket",
      "  Address       ws://feed.host:8765/ws?api_key=***",
      "  State         ● Disconnected since " + clock + ", next attempt in 3s",
      "  Attempts      3 since the last connection",
      "  Last failure  " + clock + "  authentication refused:",
      "                          {\"status\":\"denied\",\"reason\":\"this",
      "                          key was revoked on the first of",
      "                          the month\"}",
      "  Connection    0 messages, 0 B",
      "  This run      0 messages, 0 B",
      "  Rate          0.0 messages a second over the last 10 s",
      "  Last message  none yet",
  };
  EXPECT_EQ(lines, expected);
  // Between attempts' end of wait and the next result: connecting, no countdown.
  app.retry_at = now - 1ms;
  // Index 2 is the State line. The retry time is still set but already past, and that alone swaps
  // the countdown for "connecting now".
  EXPECT_EQ(texts(feed_lines(app, now, 60))[2], "  State         ● Disconnected since " + clock + ", connecting now");
}

TEST_F(FeedOverlay, QuicFiguresAndStreams) {
  app.feed.transport = "QUIC";
  app.feed.address = "quic://feed.host:4433";
  app.connected = true;
  QuicFeedStats quic;
  quic.smoothed_rtt = 40123us;
  quic.packets_sent = 120;
  quic.packets_received = 4000;
  quic.streams = QuicStreamCounts{.received = 500, .skipped_reset = 1, .skipped_short = 2, .skipped_oversized = 3,
                                  .given_up = 0};
  // The two QUIC lines depend on these figures being set; the tests above leave them unset and
  // their full lists end at "Last message".
  app.feed.quic = quic;
  const auto lines = texts(feed_lines(app, now, 76));
  // Guards the size() - 2 below, which would wrap round on a shorter list.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "  QUIC          round trip 40.1 ms, packets 120 sent, 4000 received");
  // A count of zero is still written out, as "0 never came" shows.
  EXPECT_EQ(lines.back(), "  Streams       500 received; skipped 1 reset, 2 short, 3 oversized, 0 never came");
}

TEST_F(FeedOverlay, DrawnCentredOverTheWholeScreenAndKeepsItsWidth) {
  app.feed_open = true;
  term::Buffer buf = term::Buffer::empty(term::Rect{0, 0, 100, 30});
  render_screen_locked(app, buf, now);
  // 76 cells of text, a blank column and the border on each side: 80 cells from column 10.
  std::uint16_t top = 0;
  while (top < 30 && test::row_text(buf, top).find("┌ Feed ") == std::string::npos) ++top;
  // Stops the test when no title was found, before the code below reads rows past the bottom of
  // the buffer.
  ASSERT_LT(top, 30);
  const std::string top_row = test::row_text(buf, top);
  // find() gives an offset in bytes, and box-drawing characters take several bytes for one cell,
  // so the text before the corner is measured in cells.
  EXPECT_EQ(term::display_width(top_row.substr(0, top_row.find("┌ Feed "))), 10u) << top_row;
  // Three spaces follow the border: the box's blank column and the two-space indent of the line
  // itself.
  EXPECT_NE(test::row_text(buf, top + 1).find("│   Transport     WebSocket"), std::string::npos);
  std::uint16_t bottom = top + 1;
  while (bottom < 30 && test::row_text(buf, bottom).find("└") == std::string::npos) ++bottom;
  ASSERT_LT(bottom, 30);
  // The search above accepts a "└" anywhere in the row, so it is the key hint joined to the right
  // corner that shows this row to be the overlay's own bottom border.
  EXPECT_NE(test::row_text(buf, bottom).find(" i, Esc or q: close ┘"), std::string::npos);

  // On a screen narrower than the box it is cut to the screen, never drawn past it.
  term::Buffer narrow = term::Buffer::empty(term::Rect{0, 0, 50, 24});
  render_screen_locked(app, narrow, now);
  bool seen = false;
  // A match at offset 0 means the box starts in the first column, so centring 80 cells on a
  // 50-column screen must not give a negative or wrapped origin.
  for (std::uint16_t y = 0; y < 24; ++y) seen = seen || test::row_text(narrow, y).find("┌ Feed ") == 0;
  EXPECT_TRUE(seen);
}

}  // namespace feed_overlay_test
}  // namespace tickerloom::ui
