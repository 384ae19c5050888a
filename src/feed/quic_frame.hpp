#pragma once
// One message frame on a server-opened stream: a 4-byte big-endian length, then that many
// bytes of UTF-8 text. Exactly one frame is read per stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tickerloom::feed {

// Largest payload read; a longer announced frame is skipped unread.
inline constexpr std::uint32_t kMaxFramePayload = 2'000'000;

// Decodes the one frame of a stream from the chunks in which its bytes arrive.
class FrameReader {
 public:
  enum class State {
    length,   // waiting for the 4 length bytes
    payload,  // waiting for payload bytes
    message,  // complete, valid UTF-8: payload() is the text
    skipped,  // too long, or the stream ended before the frame was complete
    dropped,  // complete but not valid UTF-8
  };

  // Takes bytes of this frame from data and returns how many; bytes past the frame's end
  // are left alone. Takes nothing once the frame is finished.
  std::size_t feed(std::string_view data);

  // The stream has no more bytes: an unfinished frame is skipped.
  void end_of_stream();

  // Where decoding stands.
  State state() const { return state_; }

  // Whether the frame needs no more bytes.
  bool finished() const { return state_ != State::length && state_ != State::payload; }

  // The message text once state() is message.
  std::string_view payload() const { return payload_; }

 private:
  void complete();

  State state_ = State::length;
  std::array<unsigned char, 4> length_bytes_{};  // the length field as it arrives
  std::size_t length_filled_ = 0;                 // bytes of the length field so far
  std::string payload_;                           // zero-filled at the announced length
  std::size_t payload_filled_ = 0;                // payload bytes so far
};

}  // namespace tickerloom::feed
