/*
 * Holds one client's frames between push and pop, and applies the fault modes as frames leave.
 * Only text and binary frames taken from the queue raise sent_, which drives both the close limit
 * and the invalid texts. After a close, a drop or an overflow, nothing more is accepted or handed
 * out.
 */
#include "outbox.hpp"

#include <array>
#include <string_view>

namespace tickerloom::sim {
namespace {

// Texts a client must drop without any change to its state.
constexpr std::array<std::string_view, 6> kInvalidTexts{
    "this is not JSON",
    R"({"type":"quote","symbols":[]})",
    R"({"type":"update","symbols":[{"sym":"BAD","last":1.5}]})",
    R"({"type":"update","symbols":[{"sym":"BAD","last":1,"vol":1.5,"hod":1,"hodc":0,"dvol":1,"tc":1,"vpm":1}]})",
    R"({"type":"update","symbols":[]} {"type":"ping"})",
    R"({"type":"Snapshot","symbols":[]})",
};

bool is_feed_message(const Frame& f) {
  return f.kind == FrameKind::text || f.kind == FrameKind::binary;
}

}  // namespace

void Outbox::push(Frame frame) {
  if (closing_ || overflowed_) return;
  if (queue_.size() >= kMaxQueued) {
    overflowed_ = true;
    queue_.clear();
  } else {
    queue_.push_back(std::move(frame));
  }
  // Runs on overflow too, so the writer wakes and can notice it.
  if (wake_) wake_();
}

std::optional<Frame> Outbox::pop() {
  if (closing_ || overflowed_) return std::nullopt;
  if (rules_.close_after > 0 && sent_ >= rules_.close_after) {
    closing_ = true;
    return make_frame(FrameKind::close, "");
  }
  // With invalid_every 3, sent_ at 3 gives one invalid text; invalid_turn_ is then 1, no longer
  // below 3 / 3, so queued frames resume.
  if (rules_.invalid_every > 0 && sent_ > 0 && sent_ % rules_.invalid_every == 0 &&
      invalid_turn_ < sent_ / rules_.invalid_every) {
    const std::string_view text = kInvalidTexts[invalid_turn_ % kInvalidTexts.size()];
    ++invalid_turn_;
    return make_frame(rules_.binary ? FrameKind::binary : FrameKind::text, std::string(text));
  }
  if (queue_.empty()) return std::nullopt;
  Frame frame = std::move(queue_.front());
  queue_.pop_front();
  if (is_feed_message(frame)) {
    ++sent_;
    if (rules_.binary) frame.kind = FrameKind::binary;
  }
  if (frame.kind == FrameKind::close || frame.kind == FrameKind::drop) closing_ = true;
  return frame;
}

}  // namespace tickerloom::sim
