#pragma once
// Turns the bytes a terminal sends into key, mouse, focus and paste events and the answers
// to our queries (background colour, cursor position); other answers are dropped.
//
// `decode` is pure: it looks at the start of a byte string and says whether it needs more
// bytes, must drop some bytes, or found one event (and how many bytes that used). The
// `InputDecoder` class keeps the unread bytes and the clock: an Esc press arrives as a lone
// ESC byte, which only a pause in the input tells apart from the start of an escape sequence.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "term/event.hpp"

namespace term {

// How long an incomplete escape sequence may wait for its rest before it counts as typed keys.
inline constexpr std::chrono::milliseconds kEscTimeout{30};
// How long an unterminated bracketed paste may wait for more bytes before it is handed out.
inline constexpr std::chrono::milliseconds kPasteTimeout{1000};
// Largest paste text handed out at once; a longer paste arrives as several paste events.
inline constexpr std::size_t kMaxPasteBytes = std::size_t{1} << 20;
// Longest escape sequence waited for; a longer one is dropped as garbage.
inline constexpr std::size_t kMaxSequenceBytes = 256;

// The bytes so far are a prefix of something longer; wait for more.
struct NeedMore {
  bool operator==(const NeedMore&) const = default;
};
// The first `drop` bytes mean nothing we know; skip them.
struct Invalid {
  std::size_t drop = 0;
  bool osc_open = false;  // an OSC string cut at kMaxSequenceBytes: its rest is dropped too
  bool operator==(const Invalid&) const = default;
};
// One event, made from the first `used` bytes.
struct Decoded {
  Event event;
  std::size_t used = 0;
  bool paste_open = false;  // a paste cut at kMaxPasteBytes: what follows is still pasted text
  bool operator==(const Decoded&) const = default;
};
// Outcome of looking at the start of the input.
using DecodeResult = std::variant<NeedMore, Invalid, Decoded>;

// Decodes the event at the start of `bytes`. With more_may_come false the bytes are all there
// will be (the pause after them timed out): then the result is never NeedMore for non-empty input.
DecodeResult decode(std::string_view bytes, bool more_may_come);

// Decodes bytes that continue a paste cut at kMaxPasteBytes (no start marker in front).
DecodeResult decode_paste_body(std::string_view bytes, bool more_may_come);

// Stateful decoder: buffers bytes and resolves incomplete sequences by time.
class InputDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // Appends bytes that arrived at `now`.
  void feed(std::string_view bytes, Clock::time_point now);
  // The next complete event, or nullopt when the buffered bytes need more input or time.
  std::optional<Event> next(Clock::time_point now);
  // When buffered bytes will resolve by timeout if nothing more arrives; nullopt if none wait.
  std::optional<Clock::time_point> deadline() const;
  // Number of bytes waiting to be decoded.
  std::size_t buffered() const { return buf_.size() - pos_; }

 private:
  bool waiting() const { return pos_ < buf_.size(); }
  std::chrono::milliseconds wait_limit() const;

  std::string buf_;             // received bytes; those before pos_ are consumed
  std::size_t pos_ = 0;         // first unconsumed byte
  std::size_t settled_ = 0;     // bytes before this index timed out and decode as final
  bool in_paste_ = false;       // inside a paste cut at kMaxPasteBytes
  bool in_osc_ = false;         // inside an OSC string cut at kMaxSequenceBytes: dropping its rest
  Clock::time_point last_input_{};  // when the last bytes arrived
};

}  // namespace term
