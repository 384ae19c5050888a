/*
 * Feeds hand-built byte sequences into the stream logic and checks what comes out: decoded
 * messages, the order in which they are applied, and the calls made on the transport. The frame
 * tests drive a bare reader; the rest use a fixture in which data enters through on_open, on_data
 * and on_end, and leaves through deliver. A recording fake stands in for the transport, so
 * flow-control credit, releases and abandoned streams can be compared afterwards. Time is passed
 * to deliver as an argument, so no test sleeps.
 */
#include "feed/quic_streams.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tickerloom::feed {
namespace quic_streams_test {

// Writes the length as four bytes, most significant first, then the payload. The length is a
// separate argument so that a test can announce a size the payload does not have: frame(10,
// "short") is 9 bytes long and promises 5 more.
std::string frame(std::uint32_t length, std::string_view payload) {
  std::string out;
  out += static_cast<char>(length >> 24);
  out += static_cast<char>(length >> 16);
  out += static_cast<char>(length >> 8);
  out += static_cast<char>(length);
  out += payload;
  return out;
}

std::string frame(std::string_view payload) {
  return frame(static_cast<std::uint32_t>(payload.size()), payload);
}

TEST(QuicFrameReader, DecodesOneFrameFromAnyChunking) {
  struct Case {
    const char* name;
    // The whole input, which may run past the first frame.
    std::string bytes;
    bool ends;  // the stream ends after bytes
    FrameReader::State state;
    std::string payload;
    // Sum of what feed returned, length bytes included: "hello" gives 4 + 5 = 9. Of the two frames
    // "one" and "two", 7 of the 14 bytes count.
    std::size_t taken;
  };
  const std::string big(kMaxFramePayload, 'x');
  const Case cases[] = {
      {"text", frame("hello"), false, FrameReader::State::message, "hello", 9},
      {"empty payload", frame(""), false, FrameReader::State::message, "", 4},
      {"a second frame is left alone", frame("one") + frame("two"), false,
       FrameReader::State::message, "one", 7},
      {"largest payload", frame(big), false, FrameReader::State::message, big, 4 + big.size()},
      {"one byte too long: skipped after the length", frame(kMaxFramePayload + 1, "xyz"), false,
       FrameReader::State::skipped, "", 4},
      {"largest length field", frame(0xFFFFFFFF, ""), false, FrameReader::State::skipped, "", 4},
      {"stream ends in the payload", frame(10, "short"), true, FrameReader::State::skipped, "", 9},
      {"stream ends in the length", std::string("\0\0", 2), true, FrameReader::State::skipped, "",
       2},
      {"invalid UTF-8", frame("a\xff"), false, FrameReader::State::dropped, "", 6},
      {"waiting for the rest", frame(10, "short"), false, FrameReader::State::payload, "", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte at a time splits the length at each position, three bytes split it once and mix its
    // last byte with payload, and size + 1 hands over everything in one call. State and count must
    // not depend on the split.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, c.bytes.size() + 1}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunk));
      FrameReader reader;
      std::size_t taken = 0;
      // The loop goes on feeding after the reader has settled, so those later calls must add
      // nothing to taken.
      for (std::size_t at = 0; at < c.bytes.size(); at += chunk) {
        taken += reader.feed(std::string_view(c.bytes).substr(at, chunk));
      }
      if (c.ends) reader.end_of_stream();
      EXPECT_EQ(reader.state(), c.state);
      EXPECT_EQ(taken, c.taken);
      if (c.state == FrameReader::State::message) {
        // Compared inside EXPECT_TRUE, so a mismatch on the largest payload does not print
        // megabytes of text.
        EXPECT_TRUE(reader.payload() == c.payload);
      }
    }
  }
}

// Records what the stream logic asks of the transport.
struct FakeControl : QuicStreamControl {
  // Credit tied to one stream. operator[] starts an unseen id at zero, so a test may also look up
  // a stream that was never credited.
  void consumed(std::int64_t id, std::size_t n) override { consumed_by[id] += n; }
  // Credit without a stream id, as for bytes that arrive after their stream was released.
  void discarded(std::size_t n) override { discarded_total += n; }
  void release(std::int64_t id) override { released.push_back(id); }
  void give_up(std::int64_t id) override { given_up.push_back(id); }

  std::map<std::int64_t, std::size_t> consumed_by;
  std::size_t discarded_total = 0;
  std::vector<std::int64_t> released;
  std::vector<std::int64_t> given_up;
};

// One fake transport and one set of streams per test. The applied texts are copied into strings,
// because the views handed to the callback need not outlive it.
struct QuicFeedStreams : ::testing::Test {
  std::size_t deliver(FeedStreams::Clock::time_point now = t0) {
    return streams.deliver([this](std::string_view text) { applied.emplace_back(text); }, now);
  }

  // Static because a default argument cannot name a non-static member. The fixed start time makes
  // deadlines exact.
  static inline const FeedStreams::Clock::time_point t0{std::chrono::seconds(1000)};
  // Declared before streams, which is built from it: members are initialised in declaration order
  // and destroyed in reverse.
  FakeControl control;
  FeedStreams streams{control};
  std::vector<std::string> applied;
};

// Server-initiated unidirectional stream ids run 3, 7, 11 and so on, so a missing id can be told
// from the numbers alone: when 7 opens first, 3 must still be on its way.
TEST_F(QuicFeedStreams, MessagesFollowStreamIdOrderNotArrivalOrder) {
  // Stream 7's bytes arrive first (the server opened 3 first; a packet of 3 was delayed).
  streams.on_open(7);
  streams.on_data(7, frame("second"), true);
  EXPECT_EQ(deliver(), 0u) << "a later stream overtook an earlier one";
  streams.on_open(3);
  const std::string first = frame("first");
  // Six bytes are the length and "fi". An open but unfinished stream holds back stream 7 just as
  // an unopened one does.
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

TEST_F(QuicFeedStreams, AStreamThatNeverShowsIsGivenUpAfterTheWaitAndReleasedIfItComesLate) {
  streams.on_open(7);
  streams.on_data(7, frame("after the gap"), true);
  EXPECT_EQ(deliver(t0), 0u);
  // The deadline is checked after a deliver call, since that call is what supplies the time from
  // which the wait is counted.
  ASSERT_TRUE(streams.gap_deadline());
  EXPECT_EQ(*streams.gap_deadline(), t0 + FeedStreams::kGapWait);
  // One millisecond before the deadline nothing moves; at the deadline itself the gap is given up,
  // so the limit is inclusive.
  EXPECT_EQ(deliver(t0 + FeedStreams::kGapWait - std::chrono::milliseconds(1)), 0u);
  EXPECT_EQ(deliver(t0 + FeedStreams::kGapWait), 1u);
  EXPECT_EQ(applied, (std::vector<std::string>{"after the gap"}));
  EXPECT_EQ(control.given_up, (std::vector<std::int64_t>{3}));
  EXPECT_FALSE(streams.gap_deadline());

  // Stream 3 turns up after all: too late to apply in order, so it is released unread.
  streams.on_open(3);
  streams.on_data(3, frame("stale"), true);
  EXPECT_EQ(deliver(t0 + FeedStreams::kGapWait), 0u);
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{7, 3}));

  // The wait starts afresh for the next gap.
  streams.on_open(15);
  streams.on_data(15, frame("later"), true);
  // Far beyond the first deadline. If the wait were still counted from t0, stream 15 would be
  // delivered at once.
  const auto t1 = t0 + std::chrono::seconds(60);
  EXPECT_EQ(deliver(t1), 0u) << "stream 11 has had no wait of its own yet";
  EXPECT_EQ(deliver(t1 + FeedStreams::kGapWait), 1u);
  EXPECT_EQ(control.given_up, (std::vector<std::int64_t>{3, 11}));
}

TEST_F(QuicFeedStreams, InterleavedLargeFramesAreCreditedAsTheyArriveAndAppliedInOrder) {
  // Twenty 2,000,000-byte frames whose bytes arrive round-robin, the last stream first in
  // each round. Flow control must never wait on the client: every byte is credited on
  // arrival, whichever stream it belongs to.
  constexpr int kStreams = 20;
  // With the 4-byte length a frame is 2,000,004 bytes, so it takes 1667 rounds, the last with 804
  // bytes.
  constexpr std::size_t kChunk = 1200;
  std::vector<std::string> bytes;
  for (int i = 0; i < kStreams; ++i) {
    std::string payload(kMaxFramePayload, ' ');
    // The first letter marks the stream, 'a' for stream 3 up to 't' for stream 79, so order can be
    // checked without comparing whole payloads.
    payload[0] = static_cast<char>('a' + i);
    bytes.push_back(frame(payload));
  }
  for (int i = kStreams - 1; i >= 0; --i) streams.on_open(3 + 4 * i);
  for (std::size_t at = 0; at < bytes[0].size(); at += kChunk) {
    for (int i = kStreams - 1; i >= 0; --i) {
      const std::string_view chunk = std::string_view(bytes[i]).substr(at, kChunk);
      streams.on_data(3 + 4 * i, chunk, at + chunk.size() == bytes[i].size());
    }
  }
  // Checked before deliver runs, which shows that credit does not wait for messages to be applied.
  for (int i = 0; i < kStreams; ++i) {
    EXPECT_EQ(control.consumed_by[3 + 4 * i], bytes[i].size()) << "stream " << 3 + 4 * i;
  }
  EXPECT_EQ(deliver(), static_cast<std::size_t>(kStreams));
  ASSERT_EQ(applied.size(), static_cast<std::size_t>(kStreams));
  for (int i = 0; i < kStreams; ++i) EXPECT_EQ(applied[i][0], 'a' + i);
}

TEST_F(QuicFeedStreams, BadStreamsAreSkippedAndTheNextOneIsRead) {
  streams.on_open(3);   // ends before its payload is complete
  streams.on_open(7);   // announces one byte too many
  streams.on_open(11);  // not UTF-8
  streams.on_open(15);  // two frames: only the first counts
  streams.on_open(19);  // a good one after all that
  streams.on_data(3, frame(100, "cut"), false);
  // The end comes as a call of its own here, while other streams carry it as the last argument of
  // on_data.
  streams.on_end(3);
  streams.on_data(7, frame(kMaxFramePayload + 1, "never read"), false);
  // 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it.
  streams.on_data(11, frame("\xc3("), true);
  streams.on_data(15, frame("one") + frame("two"), true);
  streams.on_data(19, frame("last"), true);
  EXPECT_EQ(deliver(), 2u);
  EXPECT_EQ(applied, (std::vector<std::string>{"one", "last"}));
  EXPECT_EQ(control.released, (std::vector<std::int64_t>{3, 7, 11, 15, 19}));

  // Every byte that arrived is credited once, on arrival, whether the frame keeps it or not.
  EXPECT_EQ(control.consumed_by[7], frame(kMaxFramePayload + 1, "never read").size());
  EXPECT_EQ(control.consumed_by[15], frame("one").size() * 2);
  // Credit may come through either path, so both are added up. The expected total is 7 + 14 + 6 +
  // 14 + 8 = 49 bytes.
  std::size_t credited = control.discarded_total;
  for (const auto& [id, n] : control.consumed_by) credited += n;
  const std::size_t arrived = frame(100, "cut").size() + frame(kMaxFramePayload + 1, "never read").size() +
                              frame("\xc3(").size() + frame("one").size() * 2 + frame("last").size();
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
  // Stream 3 yields no message, yet its end must let stream 7 through; the count of 1 below
  // belongs to 7.
  streams.on_end(3);  // reset before any byte
  streams.on_data(7, frame(""), true);
  EXPECT_EQ(deliver(), 1u);
  EXPECT_EQ(applied, (std::vector<std::string>{""}));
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
  // The JSON is complete, but without a line feed the line is not, so the end of the stream is an
  // error.
  streams.on_data(0, "{\"status\":\"ok\"}", true);
  EXPECT_EQ(streams.response().result().error().message,
            "read_line failed: stream finished early");

  // A second object is needed because the first one's response has already settled.
  FeedStreams lost(control);
  lost.set_response_stream(0);
  lost.on_connection_lost("timed out");
  EXPECT_EQ(lost.response().result().error().message, "read_line failed: timed out");
}

}  // namespace
}  // namespace tickerloom::feed
