#pragma once
// What a QUIC attempt does with the bytes of its streams, apart from any packet I/O: the
// response line on the client's bidirectional stream, and one frame per server-opened
// unidirectional stream, applied strictly one stream at a time in stream-ID order, which is
// the order in which the server opened them. A stream ID that never comes leaves a hole no
// later message may be applied over: the attempt must start again from a fresh snapshot.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feed/quic_auth.hpp"
#include "feed/quic_frame.hpp"
#include "state/feed_status.hpp"

namespace tickerloom::feed {

// The transport's side of flow control and stream release, as the stream logic needs it.
class QuicStreamControl {
 public:
  virtual ~QuicStreamControl() = default;
  // n bytes of stream id were taken by the client: the peer may send that much more.
  virtual void consumed(std::int64_t id, std::size_t n) = 0;
  // n bytes arrived that will never be read (a released stream's): credit the connection only.
  virtual void discarded(std::size_t n) = 0;
  // The client is done with stream id; anything the server still sends on it is unwanted.
  virtual void release(std::int64_t id) = 0;
  // Stream id never showed up in time; if it comes later it is released unread.
  virtual void give_up(std::int64_t id) = 0;
};

// Stream bookkeeping of one attempt. Every server stream decodes its one frame as its bytes
// arrive, and every byte is credited back to the server when it arrives, so flow control never
// holds back the stream whose turn it is. Memory stays bounded all the same: a stream keeps at
// most one payload (kMaxFramePayload bytes), and the server may have only as many streams
// unreleased as the connection's stream limit allows.
class FeedStreams {
 public:
  using Clock = std::chrono::steady_clock;

  // What became of the server's streams so far, for the feed's figures.
  using StreamCounts = QuicStreamCounts;

  // control receives the flow-control credits and releases; it must outlive this object.
  // gap_wait is how long a stream ID may show nothing while later streams wait before the
  // server is taken to have lost it.
  FeedStreams(QuicStreamControl& control, std::chrono::milliseconds gap_wait)
      : control_(control), gap_wait_(gap_wait) {}

  // The client's bidirectional stream, whose first line is the authentication response.
  void set_response_stream(std::int64_t id) { response_id_ = id; }

  // The server opened unidirectional stream id (its first frame, data or reset, arrived).
  void on_open(std::int64_t id);

  // In-order bytes of stream id; fin marks its last byte.
  void on_data(std::int64_t id, std::string_view data, bool fin);

  // Stream id ended in the transport (closed): no more bytes will come.
  void on_end(std::int64_t id);

  // The server reset stream id: no more bytes will come, and an unfinished frame counts as reset.
  void on_reset(std::int64_t id);

  // The connection failed; reason is its error text. An unfinished response line fails.
  void on_connection_lost(std::string_view reason) { response_.read_failed(reason); }

  // The response line as far as it has been read.
  const LineReader& response() const { return response_; }

  // Applies the finished frames that are next in stream-ID order, one after the other, and
  // releases each stream right after its frame; stops at the first stream that needs more
  // bytes, however long it takes. A stream ID that has shown nothing holds back the later
  // ones; once it has done so for gap_wait from the first call that saw it missing, it is
  // given up: every stream is released and nothing is applied any more (resync_needed()).
  // Returns how many messages were applied.
  std::size_t deliver(const std::function<void(std::string_view)>& apply,
                      Clock::time_point now = Clock::now());

  // When deliver must run again to give up on a missing stream ID, if one is holding back.
  std::optional<Clock::time_point> gap_deadline() const;

  // A stream ID was given up: the client's state has a hole, and the attempt must end.
  bool resync_needed() const { return resync_needed_; }

  // What became of the server's streams so far.
  const StreamCounts& counts() const { return counts_; }

  // Server-opened streams not yet released.
  std::size_t waiting_streams() const { return incoming_.size(); }

 private:
  struct Incoming {
    FrameReader frame;   // the stream's one frame, decoded as its bytes arrive
    bool ended = false;  // no more bytes will come
    bool reset = false;  // the server reset it
  };

  // The response stream ended; an unfinished line fails once its pending bytes are read.
  void end_response();
  // Gives up the missing stream next_id_ and releases everything held.
  void give_up_gap();

  QuicStreamControl& control_;
  std::chrono::milliseconds gap_wait_;  // how long a missing stream ID may hold back later ones
  std::int64_t response_id_ = -1;
  std::string response_pending_;  // bytes of the response stream not yet read
  bool response_ended_ = false;
  LineReader response_;
  std::map<std::int64_t, Incoming> incoming_;  // open, unreleased server streams by ID
  std::int64_t next_id_ = 3;                    // the server stream whose message comes next
  std::optional<Clock::time_point> gap_since_;  // when next_id_ was first seen missing
  bool resync_needed_ = false;                  // next_id_ was given up: nothing more applies
  std::vector<std::int64_t> late_;  // streams that opened after the give-up: released unread
  StreamCounts counts_;             // what became of the server's streams
};

}  // namespace tickerloom::feed
