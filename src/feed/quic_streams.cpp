#include "feed/quic_streams.hpp"

namespace tickerloom::feed {

void FeedStreams::on_open(std::int64_t id) {
  if (incoming_.contains(id)) return;
  incoming_.emplace(id, Incoming{});
  queue_.push_back(id);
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
  it->second.pending.append(data);
  if (fin) it->second.ended = true;
}

void FeedStreams::on_end(std::int64_t id) {
  if (id == response_id_) {
    response_ended_ = true;
    if (response_pending_.empty()) response_.read_failed("stream finished early");
    return;
  }
  if (auto it = incoming_.find(id); it != incoming_.end()) it->second.ended = true;
}

std::size_t FeedStreams::deliver(const std::function<void(std::string_view)>& apply) {
  std::size_t applied = 0;
  while (!queue_.empty()) {
    const std::int64_t id = queue_.front();
    Incoming& in = incoming_.at(id);
    const std::size_t taken = frame_.feed(in.pending);
    if (taken > 0) {
      control_.consumed(id, taken);
      in.pending.erase(0, taken);
    }
    if (!frame_.finished()) {
      if (!in.ended) break;  // wait for more bytes of this stream
      frame_.end_of_stream();
    }
    if (frame_.state() == FrameReader::State::message) {
      apply(frame_.payload());
      ++applied;
    }
    // One frame per stream: whatever else the stream holds is never read.
    control_.discarded(in.pending.size());
    control_.release(id);
    incoming_.erase(id);
    queue_.pop_front();
    frame_ = FrameReader();
  }
  return applied;
}

}  // namespace tickerloom::feed
