/*
 * Applies each server operation to the real FeedStreams and to a model, then compares the two.
 * Opening, sending, ending and resetting update the model's stream first, call the matching method
 * of streams_ and finish with verify. For a delivery, model_deliver works out the expected
 * messages, releases and give-up before the real one runs. The model measures gaps with the same
 * now_ that the real deliver is given, so deadlines must match exactly. The first mismatch stays
 * in failure_.
 */
#include "support/quic_streams_model.hpp"

namespace tickerloom::test {

namespace {

// The entries of a credit map that are not zero (an empty chunk credits nothing).
std::map<std::int64_t, std::size_t> nonzero(const std::map<std::int64_t, std::size_t>& m) {
  std::map<std::int64_t, std::size_t> out;
  for (const auto& [id, n] : m) {
    if (n != 0) out.emplace(id, n);
  }
  return out;
}

std::string counts_text(const feed::FeedStreams::StreamCounts& c) {
  return "{received " + std::to_string(c.received) + ", reset " + std::to_string(c.skipped_reset) +
         ", short " + std::to_string(c.skipped_short) + ", oversized " +
         std::to_string(c.skipped_oversized) + ", given up " + std::to_string(c.given_up) + "}";
}

}  // namespace

std::size_t StreamsScenario::credited() const {
  // A set, because an ID both given up and released must count as one credit. With 3 and 7
  // released and 7 given up, the result is 2.
  std::set<std::int64_t> ids(control_.released.begin(), control_.released.end());
  ids.insert(control_.given_up.begin(), control_.given_up.end());
  return ids.size();
}

StreamsScenario::Stream& StreamsScenario::stream(std::size_t index) {
  // Growing model_ can move its streams, so references obtained earlier may not survive this call.
  if (index >= model_.size()) model_.resize(index + 1);
  return model_[index];
}

std::size_t StreamsScenario::lowest_unopened() const {
  // With indexes 0, 1 and 3 open this gives 2; without a hole it gives model_.size(), the next new
  // index.
  std::size_t i = 0;
  while (i < model_.size() && model_[i].opened) ++i;
  return i;
}

StreamsCoverage StreamsScenario::coverage() const {
  StreamsCoverage out = coverage_;
  out.applied = applied_.size();
  out.counts = streams_.counts();
  return out;
}

void StreamsScenario::open(std::size_t index) {
  Stream& s = stream(index);
  if (index > lowest_unopened()) ++coverage_.reordered;
  if (index == next_ && gap_since_ && now_ > *gap_since_) ++coverage_.late_fills;
  s.opened = true;
  ++expected_counts_.received;
  // A stream opened after the give-up is late and so never held, which makes send() count its
  // bytes as discarded.
  if (resync_) {
    s.late = true;
    ++coverage_.opened_after_give_up;
  }
  streams_.on_open(server_stream_id(index));
  verify("open " + std::to_string(server_stream_id(index)));
}

void StreamsScenario::send(std::size_t index, std::size_t n, bool fin) {
  Stream& s = model_[index];
  const std::string_view chunk = std::string_view(s.bytes).substr(s.sent, n);
  s.sent += chunk.size();
  if (fin) s.finished = true;
  const std::int64_t id = server_stream_id(index);
  // Bytes for a held stream are credited to that stream, those for a released or late one to the
  // connection only.
  if (held(s)) {
    s.arrived += chunk;
    expected_consumed_[id] += chunk.size();
    if (fin) s.ended = true;
  } else {
    expected_discarded_ += chunk.size();
  }
  streams_.on_data(id, chunk, fin);
  verify(std::to_string(chunk.size()) + " bytes" + (fin ? " and fin" : "") + " on " +
         std::to_string(id));
}

void StreamsScenario::end(std::size_t index) {
  Stream& s = model_[index];
  s.closed = true;
  // No more bytes can come even if no fin was sent, so an incomplete frame stops being pending.
  if (held(s)) s.ended = true;
  streams_.on_end(server_stream_id(index));
  verify("end of " + std::to_string(server_stream_id(index)));
}

void StreamsScenario::reset(std::size_t index) {
  Stream& s = model_[index];
  s.finished = true;
  if (held(s)) s.ended = s.reset_seen = true;
  streams_.on_reset(server_stream_id(index));
  verify("reset of " + std::to_string(server_stream_id(index)));
}

void StreamsScenario::deliver() {
  // The model goes first, so that the growth of expected_ gives the count the real deliver must
  // return.
  const std::size_t before = expected_.size();
  model_deliver();
  const std::size_t n =
      streams_.deliver([this](std::string_view text) { applied_.emplace_back(text); }, now_);
  verify("deliver");
  if (failure_.empty() && n != expected_.size() - before) {
    failure_ = "step " + std::to_string(steps_) + ": deliver said " + std::to_string(n) +
               " applied, the model " + std::to_string(expected_.size() - before);
  }
}

StreamsScenario::Outcome StreamsScenario::resolve(const Stream& s, std::string* payload) {
  const std::string& b = s.arrived;
  if (b.size() >= 4) {
    std::uint32_t length = 0;
    // Big-endian: 00 00 01 02 gives 258. The cast to unsigned char keeps a byte such as 0xFF from
    // being sign-extended over the higher bits.
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(b[i]);
    // The length alone decides this, without waiting for payload; a length equal to the limit
    // still passes.
    if (length > feed::kMaxFramePayload) return Outcome::oversized;
    // A whole frame counts even when the stream was also reset, and bytes after it, such as a
    // second frame, are ignored.
    if (b.size() - 4 >= length) {
      *payload = b.substr(4, length);
      return payload->find('\xff') == std::string::npos ? Outcome::message : Outcome::dropped;
    }
  }
  if (!s.ended) return Outcome::pending;
  return s.reset_seen ? Outcome::reset : Outcome::short_frame;
}

// Takes streams strictly in index order. Say the wait is 100 ms and indexes 0 and 2 have arrived
// whole: the first call applies 0, finds 1 missing while 2 is held, and starts the wait. If 1 is
// still missing in a call 100 ms later, its ID 7 is given up, and 2 is released without being
// applied.
void StreamsScenario::model_deliver() {
  while (!resync_ && next_ < model_.size()) {
    Stream& s = model_[next_];
    if (!s.opened) {
      const bool later_waiting =
          std::any_of(model_.begin() + static_cast<std::ptrdiff_t>(next_) + 1, model_.end(),
                      [this](const Stream& m) { return held(m); });
      if (!later_waiting) break;
      // The wait starts at the first delivery that finds a later stream held, not when that stream
      // opened, and later calls keep that start.
      if (!gap_since_) gap_since_ = now_;
      if (now_ - *gap_since_ >= gap_wait_) {
        resync_ = true;
        given_up_ = next_;
        applied_at_give_up_ = expected_.size();
        ++expected_counts_.given_up;
        ++coverage_.give_ups;
        coverage_.largest_held_at_give_up = std::max(
            coverage_.largest_held_at_give_up,
            static_cast<std::size_t>(std::count_if(model_.begin(), model_.end(),
                                                   [this](const Stream& m) { return held(m); })));
        gap_since_.reset();
      }
      break;
    }
    std::string payload;
    switch (resolve(s, &payload)) {
      case Outcome::pending:
        // An unfinished frame holds back every later stream and leaves gap_since_ as it is.
        return;
      case Outcome::message:
        expected_.push_back(payload);
        break;
      case Outcome::dropped:
        // Goes into coverage_ but not expected_counts_, so the counts of FeedStreams must not
        // change for it either.
        ++coverage_.dropped;
        break;
      case Outcome::short_frame:
        ++expected_counts_.skipped_short;
        break;
      case Outcome::reset:
        ++expected_counts_.skipped_reset;
        break;
      case Outcome::oversized:
        ++expected_counts_.skipped_oversized;
        break;
    }
    s.released = true;
    ++next_;
    // Passing a stream ends its gap, so the next missing ID gets a full wait of its own.
    gap_since_.reset();
  }
  // After a give-up the client keeps nothing: what it held and whatever opens since.
  if (resync_) {
    // Runs on each delivery after the give-up, so late streams are released by the next one.
    for (Stream& m : model_) {
      if (m.opened) m.released = true;
    }
  }
}

void StreamsScenario::verify(const std::string& after) {
  if (!failure_.empty()) return;
  std::string why;
  const auto held_count = static_cast<std::size_t>(
      std::count_if(model_.begin(), model_.end(), [this](const Stream& m) { return held(m); }));
  std::set<std::int64_t> expected_released;
  for (std::size_t i = 0; i < model_.size(); ++i) {
    if (model_[i].opened && model_[i].released) expected_released.insert(server_stream_id(i));
  }
  const std::set<std::int64_t> released(control_.released.begin(), control_.released.end());
  std::vector<std::int64_t> expected_given_up;
  if (given_up_) expected_given_up.push_back(server_stream_id(*given_up_));
  std::optional<Clock::time_point> expected_deadline;
  if (gap_since_) expected_deadline = *gap_since_ + gap_wait_;

  // The checks form one chain, so only the first that fails is described.
  if (applied_ != expected_) {
    std::size_t i = 0;
    while (i < applied_.size() && i < expected_.size() && applied_[i] == expected_[i]) ++i;
    why = "applied " + std::to_string(applied_.size()) + " messages, the model " +
          std::to_string(expected_.size()) + "; first difference at " + std::to_string(i) + ": '" +
          (i < applied_.size() ? applied_[i] : "(none)") + "' against '" +
          (i < expected_.size() ? expected_[i] : "(none)") + "'";
  } else if (resync_ && applied_.size() != applied_at_give_up_) {
    why = "a message was applied after the give-up";
  } else if (streams_.resync_needed() != resync_) {
    why = std::string("resync_needed() is ") + (resync_ ? "false" : "true");
  } else if (!(streams_.counts() == expected_counts_)) {
    why = "counts " + counts_text(streams_.counts()) + ", the model's " +
          counts_text(expected_counts_);
  } else if (streams_.waiting_streams() != held_count) {
    why = std::to_string(streams_.waiting_streams()) + " streams held, the model holds " +
          std::to_string(held_count);
  } else if (streams_.waiting_streams() > kStreamLimit) {
    why = std::to_string(streams_.waiting_streams()) + " streams held, more than the limit allows";
  } else if (streams_.gap_deadline() != expected_deadline) {
    why = std::string("gap deadline ") + (streams_.gap_deadline() ? "set" : "none") +
          " where the model's is " + (expected_deadline ? "set" : "none") + " or differs";
  } else if (nonzero(control_.consumed_by) != nonzero(expected_consumed_)) {
    // Zero entries are dropped on both sides, since a lone fin adds an entry of 0 bytes to
    // expected_consumed_.
    why = "the bytes credited per stream differ from the bytes that arrived while held";
  } else if (control_.discarded_total != expected_discarded_) {
    why = std::to_string(control_.discarded_total) + " bytes discarded, the model " +
          std::to_string(expected_discarded_);
  } else if (released.size() != control_.released.size()) {
    // The set merges repeats, so a size below the list's means an ID appears more than once.
    why = "a stream was released twice";
  } else if (released != expected_released) {
    why = std::to_string(released.size()) + " streams released, the model " +
          std::to_string(expected_released.size());
  } else if (control_.given_up != expected_given_up) {
    why = std::to_string(control_.given_up.size()) + " stream IDs given up, the model " +
          std::to_string(expected_given_up.size());
  }
  if (why.empty()) return;
  failure_ = (finishing_ ? std::string("at the end") : "step " + std::to_string(steps_)) + ", " +
             after + ": " + why;
}

}  // namespace tickerloom::test
