/*
 * Decodes one length-prefixed frame incrementally, keeping its position in members so that a chunk
 * may split the frame anywhere. The length phase sizes the buffer, the payload phase fills it, and
 * a UTF-8 check picks the final state. Finished states match neither phase, so later bytes are
 * refused.
 */
#include "feed/quic_frame.hpp"

#include <algorithm>

#include "common/utf8.hpp"

namespace tickerloom::feed {

std::size_t FrameReader::feed(std::string_view data) {
  std::size_t taken = 0;
  if (state_ == State::length) {
    const std::size_t n = std::min(data.size(), length_bytes_.size() - length_filled_);
    for (std::size_t i = 0; i < n; ++i) {
      length_bytes_[length_filled_++] = static_cast<unsigned char>(data[i]);
    }
    taken = n;
    if (length_filled_ < length_bytes_.size()) return taken;
    // Bytes 00 00 01 2C give 256 + 44 = 300.
    const std::uint32_t length = (std::uint32_t{length_bytes_[0]} << 24) |
                                 (std::uint32_t{length_bytes_[1]} << 16) |
                                 (std::uint32_t{length_bytes_[2]} << 8) | length_bytes_[3];
    if (length > kMaxFramePayload) {
      state_ = State::skipped;  // the payload is never read, so nothing is allocated for it
      return taken;
    }
    payload_.assign(length, '\0');
    state_ = State::payload;
    if (length == 0) {
      complete();
      return taken;
    }
  }
  if (state_ == State::payload) {
    // One chunk can span both phases: 10 bytes announcing a 5-byte payload take 4, then min(6, 5)
    // = 5, and return 9.
    const std::size_t n = std::min(data.size() - taken, payload_.size() - payload_filled_);
    std::copy_n(data.data() + taken, n, payload_.data() + payload_filled_);
    payload_filled_ += n;
    taken += n;
    if (payload_filled_ == payload_.size()) complete();
  }
  return taken;
}

void FrameReader::end_of_stream() {
  // Keeps a completed message from being turned into a skipped one.
  if (finished()) return;
  state_ = State::skipped;
  payload_ = std::string();  // give the partial buffer back at once
}

void FrameReader::complete() {
  if (utf8::is_valid(payload_)) {
    state_ = State::message;
  } else {
    state_ = State::dropped;
    payload_ = std::string();
  }
}

}  // namespace tickerloom::feed
