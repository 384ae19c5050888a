#include "term/input_decoder.hpp"

#include <algorithm>
#include <cassert>

#include "term/escape_sequence.hpp"

namespace term {

namespace {

constexpr char kEsc = '\x1b';

// How far the UTF-8 sequence at the start of s is: its full length and how many of the
// bytes present fit it (0 for a byte that cannot start a character).
struct Utf8Probe {
  std::size_t need = 1;
  std::size_t fit = 0;
};

Utf8Probe probe_utf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  Utf8Probe probe;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    probe.need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    probe.need = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    probe.need = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return probe;
  }
  probe.fit = 1;
  for (std::size_t i = 1; i < std::min(probe.need, s.size()); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) break;
    ++probe.fit;
  }
  return probe;
}

char32_t utf8_value(std::string_view s, std::size_t length) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  char32_t value = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  }
  return value;
}

DecodeResult decode_utf8(std::string_view bytes, bool more_may_come) {
  const Utf8Probe probe = probe_utf8(bytes);
  if (probe.fit == probe.need) {
    return Decoded{char_key(utf8_value(bytes, probe.need)), probe.need};
  }
  if (probe.fit > 0 && probe.fit == bytes.size()) {
    if (more_may_come) return NeedMore{};
    return Invalid{bytes.size()};
  }
  // Drop the longest start that looked valid, at least one byte.
  return Invalid{std::max<std::size_t>(probe.fit, 1)};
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
    const DecodeResult result =
        in_paste_ ? decode_paste_body(rest, more_may_come) : decode(rest, more_may_come);
    if (std::holds_alternative<NeedMore>(result)) {
      assert(more_may_come);
      return std::nullopt;
    }
    if (const auto* invalid = std::get_if<Invalid>(&result)) {
      assert(invalid->drop > 0 && invalid->drop <= rest.size());
      pos_ += invalid->drop;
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
