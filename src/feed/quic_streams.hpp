#pragma once
// What a QUIC attempt does with the bytes of its streams, apart from any packet I/O: the
// response line on the client's bidirectional stream, and one frame per server-opened
// unidirectional stream, handed out strictly one stream at a time in the order the streams
// were opened.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "feed/quic_auth.hpp"
#include "feed/quic_frame.hpp"

namespace tickerloom::feed {

// The transport's side of flow control and stream release, as the stream logic needs it.
class QuicStreamControl {
 public:
  virtual ~QuicStreamControl() = default;
  // n bytes of stream id were read by the client: the peer may send that much more.
  virtual void consumed(std::int64_t id, std::size_t n) = 0;
  // n bytes arrived that will never be read (a released stream's): credit the connection only.
  virtual void discarded(std::size_t n) = 0;
  // The client is done with stream id; anything the server still sends on it is unwanted.
  virtual void release(std::int64_t id) = 0;
};

// Stream bookkeeping of one attempt. Bytes of a stream that is not yet being read wait here
// (bounded by the connection's flow-control window, which is credited only as they are read
// or discarded).
class FeedStreams {
 public:
  // control receives the flow-control credits and releases; it must outlive this object.
  explicit FeedStreams(QuicStreamControl& control) : control_(control) {}

  // The client's bidirectional stream, whose first line is the authentication response.
  void set_response_stream(std::int64_t id) { response_id_ = id; }

  // The server opened unidirectional stream id; it is read after those opened before it.
  void on_open(std::int64_t id);

  // In-order bytes of stream id; fin marks its last byte.
  void on_data(std::int64_t id, std::string_view data, bool fin);

  // Stream id ended in the transport (closed, reset): no more bytes will come.
  void on_end(std::int64_t id);

  // The connection failed; reason is its error text. An unfinished response line fails.
  void on_connection_lost(std::string_view reason) { response_.read_failed(reason); }

  // The response line as far as it has been read.
  const LineReader& response() const { return response_; }

  // Decodes the streams at the front of the queue and calls apply with each message text,
  // one stream after the other; stops at the first stream that needs more bytes. Each stream
  // is released right after its frame. Returns how many messages were applied.
  std::size_t deliver(const std::function<void(std::string_view)>& apply);

  // Server-opened streams not yet released.
  std::size_t waiting_streams() const { return queue_.size(); }

 private:
  struct Incoming {
    std::string pending;  // bytes not yet given to a reader
    bool ended = false;   // no more bytes will come
  };

  QuicStreamControl& control_;
  std::int64_t response_id_ = -1;
  std::string response_pending_;  // bytes of the response stream not yet read
  bool response_ended_ = false;
  LineReader response_;
  std::deque<std::int64_t> queue_;                    // open, unreleased streams, oldest first
  std::unordered_map<std::int64_t, Incoming> incoming_;  // their bytes and ends
  FrameReader frame_;  // the frame of queue_.front()
};

}  // namespace tickerloom::feed
