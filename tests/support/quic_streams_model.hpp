#pragma once
// A fake server that drives a real FeedStreams and a plain model of what it must do side by
// side, one operation at a time, and checks after every operation that the two agree. The
// unit test draws the operations from a seeded generator, the fuzzer from its input bytes.
//
// The model works on whole byte strings, with none of FeedStreams' incremental decoding: a
// stream's first frame is decided by the bytes that have arrived and whether the stream has
// ended. Payloads are ASCII, or hold a 0xFF byte when they are meant to be invalid UTF-8.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "feed/quic_frame.hpp"
#include "feed/quic_streams.hpp"

namespace tickerloom::test {

// Records what the stream logic asks of the transport.
struct FakeStreamControl : feed::QuicStreamControl {
  void consumed(std::int64_t id, std::size_t n) override { consumed_by[id] += n; }
  void discarded(std::size_t n) override { discarded_total += n; }
  void release(std::int64_t id) override { released.push_back(id); }
  void give_up(std::int64_t id) override { given_up.push_back(id); }

  std::map<std::int64_t, std::size_t> consumed_by;  // bytes credited per stream
  std::size_t discarded_total = 0;                  // bytes credited to the connection only
  std::vector<std::int64_t> released;               // release calls, in order
  std::vector<std::int64_t> given_up;               // give_up calls, in order
};

// A frame: the 4-byte big-endian length, then payload.
inline std::string quic_frame(std::uint32_t length, std::string_view payload) {
  std::string out;
  out += static_cast<char>(length >> 24);
  out += static_cast<char>(length >> 16);
  out += static_cast<char>(length >> 8);
  out += static_cast<char>(length);
  out += payload;
  return out;
}

// A frame whose length is its payload's.
inline std::string quic_frame(std::string_view payload) {
  return quic_frame(static_cast<std::uint32_t>(payload.size()), payload);
}

// The server's unidirectional stream number index: 3, 7, 11, ...
inline std::int64_t server_stream_id(std::size_t index) {
  return 3 + 4 * static_cast<std::int64_t>(index);
}

// A position below size (at most 256 apart) drawn from source.
template <class Source>
std::size_t pick_index(Source& source, std::size_t size) {
  return size > 256 ? size - 256 + source.pick(256)
                    : source.pick(static_cast<std::uint32_t>(size));
}

// How often the runs reached the situations worth reaching, summed over runs.
struct StreamsCoverage {
  std::size_t late_fills = 0;        // a missing stream opened after the wait had started
  std::size_t reordered = 0;         // a stream opened while an earlier ID had not
  std::size_t give_ups = 0;          // a missing stream was given up
  std::size_t opened_after_give_up = 0;  // streams that came after their ID was given up
  std::size_t limit_reached = 0;     // the server had to wait for stream credit
  std::size_t largest_held_at_give_up = 0;  // most streams held when a missing one was given up
  std::size_t two_frames = 0;        // streams that held a second frame
  std::size_t dropped = 0;           // frames that were not UTF-8
  std::size_t applied = 0;           // messages applied
  feed::FeedStreams::StreamCounts counts;  // the streams' own counts, summed
};

// One attempt's server streams, sent to a FeedStreams and to the model.
class StreamsScenario {
 public:
  using Clock = feed::FeedStreams::Clock;

  // Streams the server may have open and unreleased at once (the connection's stream limit).
  static constexpr std::size_t kStreamLimit = 32;

  explicit StreamsScenario(std::chrono::milliseconds gap_wait)
      : gap_wait_(gap_wait), streams_(control_, gap_wait) {}
  StreamsScenario(const StreamsScenario&) = delete;
  StreamsScenario& operator=(const StreamsScenario&) = delete;

  // One operation chosen by source, whose pick(n) returns a number below n (n <= 256).
  template <class Source>
  void step(Source& source);

  // Ends the run: with fill, the server opens every stream ID it skipped and sends everything;
  // without, the lowest missing ID stays silent while the server opens all its credit allows,
  // and the wait runs out. Either way every stream ends released.
  template <class Source>
  void finish(Source& source, bool fill);

  // The first disagreement between FeedStreams and the model, or empty.
  const std::string& failure() const { return failure_; }

  // What this run reached.
  StreamsCoverage coverage() const;

 private:
  enum class Outcome { pending, message, dropped, short_frame, reset, oversized };

  // One stream ID, as the server sends it and as the model sees it.
  struct Stream {
    std::string bytes;             // all the server means to send
    bool fin_planned = true;       // the server ends it with fin after its last byte
    std::size_t sent = 0;          // bytes sent so far
    bool opened = false;
    bool finished = false;         // fin or reset sent: the server sends nothing more
    bool closed = false;           // the transport reported the end (on_end)
    bool released = false;         // the model says the client let go of it
    bool late = false;             // opened after the give-up
    std::string arrived;           // bytes that arrived while held
    bool ended = false;            // while held: no more bytes will come
    bool reset_seen = false;       // while held: the server reset it
  };

  // Whether the model has the client keep s's bytes.
  bool held(const Stream& s) const { return s.opened && !s.released && !s.late; }
  // Stream IDs whose credit went back to the server: released or given up.
  std::size_t credited() const;
  // Stream indexes below this one the server may open.
  std::size_t limit() const { return kStreamLimit + credited(); }
  // The stream at index, made when it is not there yet.
  Stream& stream(std::size_t index);
  // The lowest index the server has not opened.
  std::size_t lowest_unopened() const;

  // Chooses what the server sends on stream index.
  template <class Source>
  void plan(Stream& s, std::size_t index, Source& source);

  // The server's actions and the client's delivery, each applied to both sides and checked.
  void open(std::size_t index);
  void send(std::size_t index, std::size_t n, bool fin);
  void end(std::size_t index);
  void reset(std::size_t index);
  void deliver();
  void advance(std::chrono::milliseconds by) { now_ += by; }

  // What deliver must do, worked out on the model alone.
  void model_deliver();
  // What s's first frame comes to so far; a message's text goes to payload.
  static Outcome resolve(const Stream& s, std::string* payload);
  // Compares FeedStreams with the model after the operation named after; keeps the first failure.
  void verify(const std::string& after);

  std::chrono::milliseconds gap_wait_;  // the wait both sides are given
  FakeStreamControl control_;           // what FeedStreams asked of the transport
  feed::FeedStreams streams_;           // the code under test
  std::vector<std::string> applied_;    // what FeedStreams applied

  Clock::time_point now_{std::chrono::hours(1)};  // the clock passed to deliver
  std::vector<Stream> model_;                      // by stream index
  std::size_t next_ = 0;                           // the model's next index to apply
  std::optional<Clock::time_point> gap_since_;     // when the model first saw next_ missing
  bool resync_ = false;                            // the model gave up a stream ID
  std::optional<std::size_t> given_up_;            // the index given up
  std::size_t applied_at_give_up_ = 0;             // messages the model had applied by then
  std::vector<std::string> expected_;              // what the model applied
  std::map<std::int64_t, std::size_t> expected_consumed_;  // bytes that arrived while held
  std::size_t expected_discarded_ = 0;                     // bytes that arrived otherwise
  feed::FeedStreams::StreamCounts expected_counts_;        // the model's counts
  StreamsCoverage coverage_;                               // what this run reached
  std::size_t steps_ = 0;   // operations so far, to say where a disagreement arose
  bool finishing_ = false;  // finish() is running
  std::string failure_;
};

template <class Source>
void StreamsScenario::plan(Stream& s, std::size_t index, Source& source) {
  std::string payload = "m" + std::to_string(index) + ":";
  const std::uint32_t filler = source.pick(48);
  for (std::uint32_t i = 0; i < filler; ++i) payload += static_cast<char>('a' + i % 26);
  switch (source.pick(16)) {
    case 9:
    case 10:
      s.bytes = quic_frame(payload) + quic_frame("second of " + std::to_string(index));
      ++coverage_.two_frames;
      break;
    case 11:
    case 12: {  // cut anywhere before the frame is whole, possibly before any byte
      const std::string whole = quic_frame(payload);
      s.bytes = whole.substr(0, source.pick(static_cast<std::uint32_t>(whole.size())));
      break;
    }
    case 13: {  // announces more than the limit; the server sends a little and may stop there
      const std::uint32_t over =
          source.pick(2) == 0 ? 0xFFFFFFFFu : feed::kMaxFramePayload + 1 + source.pick(256);
      s.bytes = quic_frame(over, std::string_view(payload).substr(0, source.pick(16)));
      s.fin_planned = source.pick(2) == 0;
      break;
    }
    case 14:
      s.bytes = quic_frame(payload + "\xff");
      break;
    case 15:
      s.bytes = quic_frame("");
      break;
    default:
      s.bytes = quic_frame(payload);
  }
}

template <class Source>
void StreamsScenario::step(Source& source) {
  ++steps_;
  switch (source.pick(16)) {
    case 0:
    case 1:
    case 2: {  // open a stream: mostly the lowest missing ID, sometimes one further on
      std::size_t index = lowest_unopened();
      const std::uint32_t how = source.pick(8);
      if (how == 5 || how == 6) index += source.pick(6);
      if (how == 7) index += source.pick(48);
      if (index >= limit()) {
        ++coverage_.limit_reached;
        return;
      }
      while (index < model_.size() && model_[index].opened) ++index;  // one not yet opened
      if (index >= limit()) return;
      plan(stream(index), index, source);
      open(index);
      return;
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 15: {  // a chunk of an open stream, maybe with fin
      std::vector<std::size_t> sending;
      for (std::size_t i = 0; i < model_.size(); ++i) {
        if (model_[i].opened && !model_[i].finished && model_[i].sent < model_[i].bytes.size()) {
          sending.push_back(i);
        }
      }
      if (sending.empty()) return;
      const std::size_t index = sending[pick_index(source, sending.size())];
      const Stream& s = model_[index];
      const std::size_t rest = s.bytes.size() - s.sent;
      std::size_t n = rest;
      switch (source.pick(4)) {
        case 0: n = 1; break;
        case 1: n = source.pick(8) + 1; break;
        case 2: n = source.pick(64) + 1; break;
        default: break;
      }
      n = std::min(n, rest);
      send(index, n, n == rest && s.fin_planned && source.pick(2) == 0);
      return;
    }
    case 8: {  // fin on its own, or the transport reporting a finished stream's end
      std::vector<std::size_t> ending;
      for (std::size_t i = 0; i < model_.size(); ++i) {
        const Stream& s = model_[i];
        const bool fin_due = !s.finished && s.fin_planned && s.sent == s.bytes.size();
        if (s.opened && (fin_due || (s.finished && !s.closed))) ending.push_back(i);
      }
      if (ending.empty()) return;
      const std::size_t index = ending[pick_index(source, ending.size())];
      if (model_[index].finished) {
        end(index);
      } else {
        send(index, 0, true);
      }
      return;
    }
    case 9:
    case 10: {  // the server resets a stream: 9 any stream of its own accord, 10 one the client
                // released (its answer to STOP_SENDING)
      const bool answer = source.pick(2) == 0;
      std::vector<std::size_t> resettable;
      for (std::size_t i = 0; i < model_.size(); ++i) {
        const Stream& s = model_[i];
        if (s.opened && !s.finished && (s.released || !answer)) resettable.push_back(i);
      }
      if (!resettable.empty()) reset(resettable[pick_index(source, resettable.size())]);
      return;
    }
    case 11:
    case 12:
      deliver();
      return;
    case 13:
      advance(gap_wait_ * source.pick(256) / 1024);
      return;
    default:  // 14: time passes, now and then past the whole wait
      if (source.pick(32) == 0) {
        advance(gap_wait_ + std::chrono::milliseconds(source.pick(256)));
      } else {
        advance(gap_wait_ * source.pick(256) / 1024);
      }
      deliver();
  }
}

template <class Source>
void StreamsScenario::finish(Source& source, bool fill) {
  const auto send_everything = [&] {
    for (std::size_t i = 0; i < model_.size(); ++i) {
      Stream& s = model_[i];
      if (!s.opened || s.finished) continue;
      if (s.sent < s.bytes.size() || s.fin_planned) {
        send(i, s.bytes.size() - s.sent, s.fin_planned);
      }
    }
  };
  finishing_ = true;
  const auto answer_releases = [&] {
    for (std::size_t i = 0; i < model_.size(); ++i) {
      Stream& s = model_[i];
      if (s.opened && s.released && !s.finished) reset(i);
      if (s.opened && s.finished && !s.closed) end(i);
    }
  };
  if (fill) {
    // Every ID up to the highest opened is opened in order as credit allows.
    for (;;) {
      bool opened_one = false;
      for (std::size_t i = lowest_unopened(); i < model_.size() && i < limit(); ++i) {
        if (model_[i].opened) continue;
        plan(model_[i], i, source);
        open(i);
        opened_one = true;
      }
      send_everything();
      deliver();
      answer_releases();
      deliver();
      if (!opened_one) break;
    }
  } else {
    // The lowest missing ID stays silent; every later one the credit allows comes whole.
    const std::size_t hole = lowest_unopened();
    for (std::size_t i = hole + 1; i < limit(); ++i) {
      if (i < model_.size() && model_[i].opened) continue;
      plan(stream(i), i, source);
      open(i);
    }
    send_everything();
    deliver();
    answer_releases();
    advance(gap_wait_);
    deliver();
    answer_releases();
    deliver();
  }
  if (!failure_.empty()) return;
  for (std::size_t i = 0; i < model_.size(); ++i) {
    const std::int64_t id = server_stream_id(i);
    const auto times = std::count(control_.released.begin(), control_.released.end(), id);
    if (model_[i].opened && times != 1) {
      failure_ = "at the end, stream " + std::to_string(id) + " was released " +
                 std::to_string(times) + " times";
      return;
    }
  }
  // Stream credit: exactly one release or give-up per ID the server used.
  std::size_t used = static_cast<std::size_t>(
      std::count_if(model_.begin(), model_.end(), [](const Stream& s) { return s.opened; }));
  if (given_up_ && !model_[*given_up_].opened) ++used;
  if (credited() != used) {
    failure_ = "at the end, " + std::to_string(credited()) + " stream IDs were credited for " +
               std::to_string(used) + " used";
  }
}

}  // namespace tickerloom::test
