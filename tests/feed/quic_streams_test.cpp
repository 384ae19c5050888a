#include "feed/quic_streams.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/quic_streams_model.hpp"

namespace tickerloom::feed {
namespace quic_streams_test {

using namespace std::chrono_literals;
using test::quic_frame;

TEST(QuicFrameReader, DecodesOneFrameFromAnyChunking) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ends;  // the stream ends after bytes
    FrameReader::State state;
    std::string payload;
    std::size_t taken;
  };
  const std::string big(kMaxFramePayload, 'x');
  const Case cases[] = {
      {"text", quic_frame("hello"), false, FrameReader::State::message, "hello", 9},
      {"empty payload", quic_frame(""), false, FrameReader::State::message, "", 4},
      {"a second frame is left alone", quic_frame("one") + quic_frame("two"), false,
       FrameReader::State::message, "one", 7},
      {"largest payload", quic_frame(big), false, FrameReader::State::message, big,
       4 + big.size()},
      {"one byte too long: skipped after the length", quic_frame(kMaxFramePayload + 1, "xyz"),
       false, FrameReader::State::skipped, "", 4},
      {"largest length field", quic_frame(0xFFFFFFFF, ""), false, FrameReader::State::skipped,
       "", 4},
      {"stream ends in the payload", quic_frame(10, "short"), true, FrameReader::State::skipped,
       "", 9},
      {"stream ends in the length", std::string("\0\0", 2), true, FrameReader::State::skipped, "",
       2},
      {"invalid UTF-8", quic_frame("a\xff"), false, FrameReader::State::dropped, "", 6},
      {"waiting for the rest", quic_frame(10, "short"), false, FrameReader::State::payload, "", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, c.bytes.size() + 1}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunk));
      FrameReader reader;
      std::size_t taken = 0;
      for (std::size_t at = 0; at < c.bytes.size(); at += chunk) {
        taken += reader.feed(std::string_view(c.bytes).substr(at, chunk));
      }
      if (c.ends) reader.end_of_stream();
      EXPECT_EQ(reader.state(), c.state);
      EXPECT_EQ(taken, c.taken);
      if (c.state == FrameReader::State::message) {
        EXPECT_TRUE(reader.payload() == c.payload);
      }
    }
  }
}

struct QuicFeedStreams : ::testing::Test {
  std::size_t deliver(FeedStreams::Clock::time_point now = t0) {
    return streams.deliver([this](std::string_view text) { applied.emplace_back(text); }, now);
  }

  // Neither the old 3 s nor the production 30 s: the wait must come from the constructor.
  static constexpr std::chrono::milliseconds kWait{7000};
  static inline const FeedStreams::Clock::time_point t0{std::chrono::seconds(1000)};
  test::FakeStreamControl control;
  FeedStreams streams{control, kWait};
  std::vector<std::string> applied;
};

TEST_F(QuicFeedStreams, MessagesFollowStreamIdOrderNotArrivalOrder) {
  // Stream 7's bytes arrive first (the server opened 3 first; a packet of 3 was delayed).
  streams.on_open(7);
  streams.on_data(7, quic_frame("second"), true);
  EXPECT_EQ(deliver(), 0u) << "a later stream overtook an earlier one";
  streams.on_open(3);
  const std::string first = quic_frame("first");
  streams.on_data(3, first.substr(0, 6), false);
  EXPECT_EQ(deliver(), 0u);
  streams.on_data(3, first.substr(6), true);
  EXPECT_EQ(deliver(), 2u);
  EXPECT_EQ(applied, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(streams.waiting_streams(), 0u);
  EXPECT_TRUE(control.given_up.empty());
  EXPECT_FALSE(streams.gap_deadline());
}

TEST_F(QuicFeedStreams, AMissingStreamIsWaitedForPastTheOldThreeSecondsAndAppliedWhenItComes) {
  // Under heavy loss the server's retransmissions of stream 3 back off for seconds while
  // stream 7 has long arrived; 3 must still be applied, first.
  streams.on_open(7);
  streams.on_data(7, quic_frame("second"), true);
  EXPECT_EQ(deliver(t0), 0u);
  ASSERT_TRUE(streams.gap_deadline());
  EXPECT_EQ(*streams.gap_deadline(), t0 + kWait);
  EXPECT_EQ(deliver(t0 + 3s), 0u);
  EXPECT_EQ(deliver(t0 + kWait - 1ms), 0u);
  EXPECT_FALSE(streams.resync_needed());
  EXPECT_TRUE(control.given_up.empty());

  streams.on_open(3);
  streams.on_data(3, quic_frame("first"), true);
  EXPECT_EQ(deliver(t0 + kWait - 1ms), 2u);
  EXPECT_EQ(applied, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{3, 7}));
  EXPECT_FALSE(streams.gap_deadline());

  // The next gap has a wait of its own, from when it was first seen.
  streams.on_open(15);
  streams.on_data(15, quic_frame("fourth"), true);
  const auto t1 = t0 + kWait;
  EXPECT_EQ(deliver(t1), 0u);
  ASSERT_TRUE(streams.gap_deadline());
  EXPECT_EQ(*streams.gap_deadline(), t1 + kWait) << "the wait for 11 ran from the gap before";
  EXPECT_EQ(deliver(t1 + kWait - 1ms), 0u);
  EXPECT_FALSE(streams.resync_needed());
}

TEST_F(QuicFeedStreams, AStreamThatOpenedIsWaitedForHoweverLongItsBytesTake) {
  // Stream 3 has shown up (its open, or a reset, arrived) but its bytes have not: the server
  // is sending it, so no wait runs out.
  streams.on_open(3);
  streams.on_open(7);
  streams.on_data(7, quic_frame("second"), true);
  EXPECT_EQ(deliver(t0), 0u);
  EXPECT_FALSE(streams.gap_deadline());
  EXPECT_EQ(deliver(t0 + 10 * kWait), 0u);
  EXPECT_FALSE(streams.resync_needed());
  streams.on_data(3, quic_frame("first"), true);
  EXPECT_EQ(deliver(t0 + 10 * kWait), 2u);
  EXPECT_EQ(applied, (std::vector<std::string>{"first", "second"}));
}

TEST_F(QuicFeedStreams, AStreamSilentForTheWholeWaitEndsTheAttemptAndNothingAfterItApplies) {
  streams.on_open(3);
  streams.on_data(3, quic_frame("first"), true);
  streams.on_open(11);  // 7 never shows
  streams.on_data(11, quic_frame("third"), true);
  streams.on_open(15);
  streams.on_data(15, quic_frame("fou"), false);  // unfinished, held all the same
  EXPECT_EQ(deliver(t0), 1u);
  EXPECT_EQ(deliver(t0 + kWait - 1ms), 0u);
  EXPECT_FALSE(streams.resync_needed());

  EXPECT_EQ(deliver(t0 + kWait), 0u);
  EXPECT_TRUE(streams.resync_needed());
  EXPECT_EQ(applied, (std::vector<std::string>{"first"}));
  EXPECT_EQ(control.given_up, (std::vector<std::int64_t>{7}));
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{3, 11, 15})) << "held streams kept";
  EXPECT_EQ(streams.waiting_streams(), 0u);
  EXPECT_FALSE(streams.gap_deadline());
  EXPECT_EQ(streams.counts().given_up, 1u);

  // Whatever comes now is credited and released unread, 7 included.
  streams.on_data(15, "r", false);
  streams.on_open(7);
  streams.on_data(7, quic_frame("second"), true);
  streams.on_open(19);
  streams.on_data(19, quic_frame("fifth"), true);
  EXPECT_EQ(control.discarded_total, 1 + quic_frame("second").size() + quic_frame("fifth").size());
  EXPECT_EQ(deliver(t0 + 2 * kWait), 0u);
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{3, 11, 15, 7, 19}));
  EXPECT_EQ(control.given_up.size(), 1u);
  EXPECT_TRUE(streams.resync_needed());
  EXPECT_EQ(streams.counts().received, 5u);
}

TEST_F(QuicFeedStreams, InterleavedLargeFramesAreCreditedAsTheyArriveAndAppliedInOrder) {
  // Twenty 2,000,000-byte frames whose bytes arrive round-robin, the last stream first in
  // each round. Flow control must never wait on the client: every byte is credited on
  // arrival, whichever stream it belongs to.
  constexpr int kStreams = 20;
  constexpr std::size_t kChunk = 1200;
  std::vector<std::string> bytes;
  for (int i = 0; i < kStreams; ++i) {
    std::string payload(kMaxFramePayload, ' ');
    payload[0] = static_cast<char>('a' + i);
    bytes.push_back(quic_frame(payload));
  }
  for (int i = kStreams - 1; i >= 0; --i) streams.on_open(3 + 4 * i);
  for (std::size_t at = 0; at < bytes[0].size(); at += kChunk) {
    for (int i = kStreams - 1; i >= 0; --i) {
      const std::string_view chunk = std::string_view(bytes[i]).substr(at, kChunk);
      streams.on_data(3 + 4 * i, chunk, at + chunk.size() == bytes[i].size());
    }
  }
  for (int i = 0; i < kStreams; ++i) {
    EXPECT_EQ(control.consumed_by[3 + 4 * i], bytes[i].size()) << "stream " << 3 + 4 * i;
  }
  EXPECT_EQ(deliver(), static_cast<std::size_t>(kStreams));
  ASSERT_EQ(applied.size(), static_cast<std::size_t>(kStreams));
  for (int i = 0; i < kStreams; ++i) EXPECT_EQ(applied[i][0], 'a' + i);
}

TEST_F(QuicFeedStreams, BadStreamsAreSkippedCountedByWhyAndTheNextOneIsRead) {
  streams.on_open(3);   // the transport ends it before its payload is complete
  streams.on_open(7);   // announces one byte too many
  streams.on_open(11);  // not UTF-8
  streams.on_open(15);  // two frames: only the first counts
  streams.on_open(19);  // reset by the server halfway
  streams.on_open(23);  // fin before the payload is complete
  streams.on_open(27);  // a good one after all that
  streams.on_data(3, quic_frame(100, "cut"), false);
  streams.on_end(3);
  streams.on_data(7, quic_frame(kMaxFramePayload + 1, "never read"), false);
  streams.on_data(11, quic_frame("\xc3("), true);
  streams.on_data(15, quic_frame("one") + quic_frame("two"), true);
  streams.on_data(19, quic_frame(20, "half"), false);
  streams.on_reset(19);
  streams.on_end(19);  // the library closes a reset stream too
  streams.on_data(23, quic_frame(20, "half"), true);
  streams.on_data(27, quic_frame("last"), true);
  EXPECT_EQ(deliver(), 2u);
  EXPECT_EQ(applied, (std::vector<std::string>{"one", "last"}));
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{3, 7, 11, 15, 19, 23, 27}));
  EXPECT_EQ(streams.counts(), (FeedStreams::StreamCounts{.received = 7,
                                                         .skipped_reset = 1,
                                                         .skipped_short = 2,
                                                         .skipped_oversized = 1,
                                                         .given_up = 0}));

  // Every byte that arrived is credited once, on arrival, whether the frame keeps it or not.
  EXPECT_EQ(control.consumed_by[7], quic_frame(kMaxFramePayload + 1, "never read").size());
  EXPECT_EQ(control.consumed_by[15], quic_frame("one").size() * 2);
  std::size_t credited = control.discarded_total;
  for (const auto& [id, n] : control.consumed_by) credited += n;
  const std::size_t arrived = quic_frame(100, "cut").size() +
                              quic_frame(kMaxFramePayload + 1, "never read").size() +
                              quic_frame("\xc3(").size() + quic_frame("one").size() * 2 +
                              quic_frame(20, "half").size() * 2 + quic_frame("last").size();
  EXPECT_EQ(credited, arrived);

  // Late bytes of a released stream are credited to the connection and otherwise ignored.
  const std::size_t discarded_before = control.discarded_total;
  streams.on_data(7, "late", false);
  EXPECT_EQ(control.discarded_total, discarded_before + 4);
  EXPECT_EQ(deliver(), 0u);
}

TEST_F(QuicFeedStreams, EmptyPayloadIsAMessageAndAnEmptyStreamIsNot) {
  streams.on_open(3);
  streams.on_open(7);
  streams.on_reset(3);  // before any byte
  streams.on_data(7, quic_frame(""), true);
  EXPECT_EQ(deliver(), 1u);
  EXPECT_EQ(applied, (std::vector<std::string>{""}));
  EXPECT_EQ(streams.counts().skipped_reset, 1u);
  EXPECT_EQ(streams.counts().skipped_short, 0u);
}

TEST_F(QuicFeedStreams, TheResponseLineIsReadUpToItsLineFeedOnly) {
  streams.set_response_stream(0);
  streams.on_data(0, "{\"status\":", false);
  EXPECT_EQ(streams.response().state(), LineReader::State::reading);
  streams.on_data(0, "\"ok\"}\nand more", false);
  ASSERT_EQ(streams.response().state(), LineReader::State::done);
  EXPECT_EQ(streams.response().result().value(), "{\"status\":\"ok\"}");
  // Ten bytes from the first chunk and six from the second, line feed included.
  EXPECT_EQ(control.consumed_by[0], 16u) << "bytes after the line feed were taken";
  streams.on_data(0, "still more", true);
  EXPECT_EQ(control.consumed_by[0], 16u);
}

TEST_F(QuicFeedStreams, TheResponseStreamEndingOrTheConnectionFailingEndsTheRead) {
  streams.set_response_stream(0);
  streams.on_data(0, "{\"status\":\"ok\"}", true);
  EXPECT_EQ(streams.response().result().error().message,
            "no authentication answer: stream finished early");

  FeedStreams lost(control, kWait);
  lost.set_response_stream(0);
  lost.on_connection_lost("timed out");
  EXPECT_EQ(lost.response().result().error().message, "no authentication answer: timed out");

  FeedStreams reset(control, kWait);
  reset.set_response_stream(0);
  reset.on_data(0, "{\"status\"", false);
  reset.on_reset(0);
  EXPECT_EQ(reset.response().result().error().message,
            "no authentication answer: stream finished early");
}

}  // namespace
}  // namespace tickerloom::feed
