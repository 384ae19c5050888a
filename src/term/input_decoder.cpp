#include "term/input_decoder.hpp"

#include <cassert>

#include "common/utf8.hpp"
#include "term/escape_sequence.hpp"
#include "term/osc_string.hpp"

namespace term {

namespace {

constexpr char kEsc = '\x1b';

DecodeResult decode_utf8(std::string_view bytes, bool more_may_come) {
  const utf8::Char c = utf8::decode(bytes);
  if (c.valid) return Decoded{char_key(c.value), c.length};
  if (c.cut_short && more_may_come) return NeedMore{};
  // Drop the longest start that looked valid, at least one byte.
  return Invalid{c.length};
}

// One key that does not start with ESC: a control byte or a character.
DecodeResult decode_plain(std::string_view bytes, bool more_may_come) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  switch (b) {
    case 0x00: return Decoded{char_key(U' ', kControl), 1};
    case 0x08:
    case 0x7f: return Decoded{code_key(KeyCode::Backspace), 1};
    case 0x09: return Decoded{code_key(KeyCode::Tab), 1};
    case 0x0a:
    case 0x0d: return Decoded{code_key(KeyCode::Enter), 1};
    default: break;
  }
  if (b <= 0x1a) return Decoded{char_key(U'a' + (b - 1), kControl), 1};
  if (b >= 0x1c && b <= 0x1f) return Decoded{char_key(U'4' + (b - 0x1c), kControl), 1};
  if (b < 0x80) return Decoded{char_key(b), 1};
  return decode_utf8(bytes, more_may_come);
}

// ESC followed by a key that is not a sequence: that key with Alt held.
DecodeResult decode_alt(std::string_view bytes, bool more_may_come) {
  DecodeResult inner = decode_plain(bytes.substr(1), more_may_come);
  if (auto* invalid = std::get_if<Invalid>(&inner)) invalid->drop += 1;
  if (auto* decoded = std::get_if<Decoded>(&inner)) {
    std::get<KeyEvent>(decoded->event).mods |= kAlt;
    decoded->used += 1;
  }
  return inner;
}

}  // namespace

DecodeResult decode(std::string_view bytes, bool more_may_come) {
  if (bytes.empty()) return NeedMore{};
  if (bytes[0] != kEsc) return decode_plain(bytes, more_may_come);
  if (bytes.size() == 1) {
    if (more_may_come) return NeedMore{};
    return Decoded{code_key(KeyCode::Esc), 1};
  }
  switch (bytes[1]) {
    case '[': return detail::decode_csi(bytes, more_may_come);
    case 'O': return detail::decode_ss3(bytes, more_may_come);
    case ']': return detail::decode_osc(bytes, more_may_come);
    // Two Esc presses in one read: the first is a plain Esc, the second starts afresh.
    case kEsc: return Decoded{code_key(KeyCode::Esc), 1};
    default: return decode_alt(bytes, more_may_come);
  }
}

std::chrono::milliseconds InputDecoder::wait_limit() const {
  const std::string_view rest = std::string_view(buf_).substr(pos_);
  return in_paste_ || rest.starts_with("\x1b[200~") ? kPasteTimeout : kEscTimeout;
}

void InputDecoder::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  // What waited timed out before these bytes came, so it cannot be their start.
  if (waiting() && now >= last_input_ + wait_limit()) settled_ = buf_.size();
  // A pause ends a cut OSC string whose terminator never came.
  if (in_osc_ && !waiting() && now >= last_input_ + kEscTimeout) in_osc_ = false;
  if (pos_ == buf_.size()) {
    buf_.clear();
    pos_ = 0;
    settled_ = 0;
  } else if (pos_ >= 4096 && pos_ * 2 >= buf_.size()) {
    buf_.erase(0, pos_);
    settled_ = settled_ > pos_ ? settled_ - pos_ : 0;
    pos_ = 0;
  }
  buf_.append(bytes);
  last_input_ = now;
}

std::optional<Event> InputDecoder::next(Clock::time_point now) {
  while (pos_ < buf_.size()) {
    const bool settled = pos_ < settled_;
    const std::string_view rest =
        std::string_view(buf_).substr(pos_, settled ? settled_ - pos_ : std::string_view::npos);
    const bool more_may_come = !settled && now < last_input_ + wait_limit();
    if (in_osc_) {
      const detail::OscRest rest_of_string = detail::skip_osc_rest(rest, more_may_come);
      pos_ += rest_of_string.drop;
      in_osc_ = !rest_of_string.done;
      if (in_osc_ && waiting()) {
        assert(more_may_come);  // an ESC that may start the terminator
        return std::nullopt;
      }
      continue;
    }
    const DecodeResult result =
        in_paste_ ? decode_paste_body(rest, more_may_come) : decode(rest, more_may_come);
    if (std::holds_alternative<NeedMore>(result)) {
      assert(more_may_come);
      return std::nullopt;
    }
    if (const auto* invalid = std::get_if<Invalid>(&result)) {
      assert(invalid->drop > 0 && invalid->drop <= rest.size());
      pos_ += invalid->drop;
      in_osc_ = invalid->osc_open;
      continue;
    }
    const auto& decoded = std::get<Decoded>(result);
    assert(decoded.used > 0 && decoded.used <= rest.size());
    pos_ += decoded.used;
    in_paste_ = decoded.paste_open;
    return decoded.event;
  }
  // A cut paste always leaves bytes behind (at least an end marker's length), so an open
  // paste never waits with an empty buffer.
  assert(!in_paste_);
  return std::nullopt;
}

std::optional<InputDecoder::Clock::time_point> InputDecoder::deadline() const {
  if (!waiting()) return std::nullopt;
  if (pos_ < settled_) return last_input_;
  return last_input_ + wait_limit();
}

}  // namespace term
