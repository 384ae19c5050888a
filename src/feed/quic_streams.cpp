#include "feed/quic_streams.hpp"

#include <cassert>

namespace tickerloom::feed {

namespace {

// Server-opened unidirectional stream IDs are 3, 7, 11, ...: the low two bits are 0b11.
constexpr std::int64_t kStreamIdStep = 4;

}  // namespace

void FeedStreams::on_open(std::int64_t id) {
  ++counts_.received;
  if (resync_needed_) {
    late_.push_back(id);  // the attempt is ending: nothing more is read
    return;
  }
  // Streams are released only in ID order, and the library opens each stream once.
  assert(id >= next_id_);
  incoming_.try_emplace(id);
}

void FeedStreams::on_data(std::int64_t id, std::string_view data, bool fin) {
  if (id == response_id_) {
    // Read one byte at a time up to the line feed; whatever follows stays unread.
    if (response_.state() == LineReader::State::reading) {
      response_pending_.append(data);
      const std::size_t taken = response_.feed(response_pending_);
      control_.consumed(id, taken);
      response_pending_.erase(0, taken);
      if (fin) response_ended_ = true;
      if (response_ended_ && response_pending_.empty()) {
        response_.read_failed("stream finished early");
      }
    }
    return;
  }
  auto it = incoming_.find(id);
  if (it == incoming_.end()) {
    control_.discarded(data.size());  // a stream already released
    return;
  }
  // The frame takes what it needs; bytes past its end are never read. Either way the bytes
  // are out of flow control's way at once.
  it->second.frame.feed(data);
  control_.consumed(id, data.size());
  if (fin) it->second.ended = true;
}

void FeedStreams::end_response() {
  response_ended_ = true;
  if (response_pending_.empty()) response_.read_failed("stream finished early");
}

void FeedStreams::on_end(std::int64_t id) {
  if (id == response_id_) {
    end_response();
    return;
  }
  if (auto it = incoming_.find(id); it != incoming_.end()) it->second.ended = true;
}

void FeedStreams::on_reset(std::int64_t id) {
  if (id == response_id_) {
    end_response();
    return;
  }
  if (auto it = incoming_.find(id); it != incoming_.end()) {
    it->second.ended = true;
    it->second.reset = true;
  }
}

void FeedStreams::give_up_gap() {
  control_.give_up(next_id_);
  ++counts_.given_up;
  resync_needed_ = true;
  gap_since_.reset();
  // No later frame may be applied over the hole, so none is worth keeping.
  for (const auto& [id, in] : incoming_) control_.release(id);
  incoming_.clear();
}

std::size_t FeedStreams::deliver(const std::function<void(std::string_view)>& apply,
                                 Clock::time_point now) {
  for (const std::int64_t id : late_) control_.release(id);
  late_.clear();
  std::size_t applied = 0;
  while (!resync_needed_ && !incoming_.empty()) {
    auto it = incoming_.begin();
    if (it->first != next_id_) {
      // The next stream has shown nothing while later ones have. The server opened it when it
      // opened them (RFC 9000 2.1) and must still send or reset it, so under heavy loss its
      // first bytes may come long after the later streams'; only a very long silence means
      // the server lost it.
      if (!gap_since_) gap_since_ = now;
      if (now - *gap_since_ >= gap_wait_) give_up_gap();
      break;
    }
    Incoming& in = it->second;
    if (!in.frame.finished()) {
      if (!in.ended) break;  // wait for more bytes of this stream
      in.frame.end_of_stream();
      ++(in.reset ? counts_.skipped_reset : counts_.skipped_short);
    } else if (in.frame.state() == FrameReader::State::skipped) {
      ++counts_.skipped_oversized;  // only a length past the limit finishes a frame unread
    }
    if (in.frame.state() == FrameReader::State::message) {
      apply(in.frame.payload());
      ++applied;
    }
    control_.release(it->first);
    incoming_.erase(it);
    next_id_ += kStreamIdStep;
    gap_since_.reset();
  }
  return applied;
}

std::optional<FeedStreams::Clock::time_point> FeedStreams::gap_deadline() const {
  if (!gap_since_) return std::nullopt;
  return *gap_since_ + gap_wait_;
}

}  // namespace tickerloom::feed
