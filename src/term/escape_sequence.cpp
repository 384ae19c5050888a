#include "term/escape_sequence.hpp"

#include <cstdint>
#include <optional>

#include "common/utf8.hpp"
#include "term/csi_params.hpp"
#include "term/mouse_report.hpp"

namespace term {

namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

bool is_param_byte(char c) { return c >= 0x30 && c <= 0x3f; }
bool is_intermediate_byte(char c) { return c >= 0x20 && c <= 0x2f; }
bool is_final_byte(char c) { return c >= 0x40 && c <= 0x7e; }

// "ESC x" with nothing after that could make it a sequence: the user typed Alt+x.
Decoded alt_key(char c) { return Decoded{char_key(static_cast<char32_t>(c), kAlt), 2}; }

// Press, repeat or release from the event-type sub-parameter ("1;5:3A" is a release).
KeyKind kind_from_param(std::uint32_t value) {
  if (value == 2) return KeyKind::Repeat;
  if (value == 3) return KeyKind::Release;
  return KeyKind::Press;
}

// A key with the modifiers and kind of the second parameter field.
Decoded key_with_params(KeyEvent key, const detail::CsiParams& params, std::size_t used) {
  key.mods |= detail::modifiers_from_param(params.at(1));
  key.kind = kind_from_param(params.at(1, 1));
  return Decoded{key, used};
}

KeyEvent function_key(std::uint8_t n) {
  KeyEvent key = code_key(KeyCode::F);
  key.f = n;
  return key;
}

// A key named by its Unicode code point (kitty "CSI code u", xterm "CSI 27;mods;code ~").
std::optional<KeyEvent> key_from_codepoint(std::uint32_t cp) {
  switch (cp) {
    case 9: return code_key(KeyCode::Tab);
    case 13: return code_key(KeyCode::Enter);
    case 27: return code_key(KeyCode::Esc);
    case 8:
    case 127: return code_key(KeyCode::Backspace);
    default: break;
  }
  const bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0);
  const bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
  const bool kitty_functional = cp >= 57344 && cp <= 57454;  // keypad, media and lone modifiers
  if (control || surrogate || kitty_functional || cp > 0x10ffff) return std::nullopt;
  return char_key(static_cast<char32_t>(cp));
}

DecodeResult decode_tilde(const detail::CsiParams& params, std::size_t used) {
  const std::uint32_t code = params.at(0);
  if (code == 27) {
    // xterm modifyOtherKeys: CSI 27 ; modifiers ; code ~
    if (params.count != 3) return Invalid{used};
    const auto key = key_from_codepoint(params.at(2));
    if (!key) return Invalid{used};
    return key_with_params(*key, params, used);
  }
  if (params.count > 2) return Invalid{used};
  std::optional<KeyEvent> key;
  switch (code) {
    case 1:
    case 7: key = code_key(KeyCode::Home); break;
    case 2: key = code_key(KeyCode::Insert); break;
    case 3: key = code_key(KeyCode::Delete); break;
    case 4:
    case 8: key = code_key(KeyCode::End); break;
    case 5: key = code_key(KeyCode::PageUp); break;
    case 6: key = code_key(KeyCode::PageDown); break;
    case 11: case 12: case 13: case 14: case 15:
      key = function_key(static_cast<std::uint8_t>(code - 10));
      break;
    case 17: case 18: case 19: case 20: case 21:
      key = function_key(static_cast<std::uint8_t>(code - 11));
      break;
    case 23:
    case 24: key = function_key(static_cast<std::uint8_t>(code - 12)); break;
    default: return Invalid{used};
  }
  return key_with_params(*key, params, used);
}

DecodeResult decode_kitty(const detail::CsiParams& params, std::size_t used) {
  if (params.count == 0 || params.count > 3) return Invalid{used};
  auto key = key_from_codepoint(params.at(0));
  if (!key) return Invalid{used};
  const std::uint8_t mods = detail::modifiers_from_param(params.at(1));
  if ((mods & kShift) != 0) {
    if (key->code == KeyCode::Tab) key->code = KeyCode::BackTab;
    // With "report alternate keys" the shifted character is the second sub-parameter.
    if (key->code == KeyCode::Char && params.at(0, 1) != 0) {
      const auto shifted = key_from_codepoint(params.at(0, 1));
      if (shifted && shifted->code == KeyCode::Char) key->ch = shifted->ch;
    }
  }
  return key_with_params(*key, params, used);
}

// Keys whose final byte names them: CSI [1;mods] A, ESC O [mods] P and so on.
std::optional<KeyEvent> key_for_final(char final_byte) {
  switch (final_byte) {
    case 'A': return code_key(KeyCode::Up);
    case 'B': return code_key(KeyCode::Down);
    case 'C': return code_key(KeyCode::Right);
    case 'D': return code_key(KeyCode::Left);
    case 'H': return code_key(KeyCode::Home);
    case 'F': return code_key(KeyCode::End);
    case 'P': return function_key(1);
    case 'Q': return function_key(2);
    case 'R': return function_key(3);
    case 'S': return function_key(4);
    default: return std::nullopt;
  }
}

// Where the parameter and intermediate bytes after `start` end; NeedMore or Invalid when the
// sequence is cut short, too long or broken by a byte that cannot appear in it.
std::optional<DecodeResult> scan_sequence(std::string_view bytes, std::size_t start,
                                          bool allow_intermediates, bool more_may_come,
                                          std::size_t& final_at) {
  std::size_t i = start;
  while (i < bytes.size() && i < kMaxSequenceBytes &&
         (is_param_byte(bytes[i]) || (allow_intermediates && is_intermediate_byte(bytes[i])))) {
    ++i;
  }
  if (i >= kMaxSequenceBytes) return Invalid{i};
  if (i == bytes.size()) {
    if (more_may_come) return NeedMore{};
    return Invalid{bytes.size()};
  }
  // A byte that is neither parameter nor final breaks the sequence off; it starts anew there.
  if (!is_final_byte(bytes[i])) return Invalid{i};
  final_at = i;
  return std::nullopt;
}

DecodeResult decode_csi_body(std::string_view body, char final_byte, std::size_t used) {
  for (const char c : body) {
    if (is_intermediate_byte(c)) return Invalid{used};
  }
  detail::CsiParams params;
  if (!body.empty() && body[0] == '<') {
    const bool mouse_final = final_byte == 'M' || final_byte == 'm';
    if (!mouse_final || !detail::parse_csi_params(body.substr(1), params)) return Invalid{used};
    return detail::decode_sgr_mouse(params, final_byte, used);
  }
  // Other private markers ('=', '>', '?') start replies to queries we never send.
  if (!detail::parse_csi_params(body, params)) return Invalid{used};

  // A cursor position report; on row 1 it has the bytes of F3 with modifiers and reads as that.
  if (final_byte == 'R' && params.count == 2 && params.at(0) >= 2) {
    const std::uint32_t row = params.at(0);
    const std::uint32_t column = params.at(1);
    if (row > UINT16_MAX || column < 1 || column > UINT16_MAX) return Invalid{used};
    return Decoded{CursorPositionEvent{static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)}, used};
  }
  if (auto key = key_for_final(final_byte)) {
    if (params.count > 2 || params.at(0) > 1) return Invalid{used};
    return key_with_params(*key, params, used);
  }
  switch (final_byte) {
    case 'Z': {
      if (params.count > 2 || params.at(0) > 1) return Invalid{used};
      KeyEvent key = code_key(KeyCode::BackTab, kShift);
      return key_with_params(key, params, used);
    }
    case 'I':
    case 'O':
      if (params.count != 0) return Invalid{used};
      return Decoded{FocusEvent{final_byte == 'I'}, used};
    case '~': return decode_tilde(params, used);
    case 'u': return decode_kitty(params, used);
    case 'M': return detail::decode_urxvt_mouse(params, used);
    default: return Invalid{used};
  }
}

}  // namespace

DecodeResult decode_paste_body(std::string_view bytes, bool more_may_come) {
  // The end marker is looked for only within the first kMaxPasteBytes + its length, so the
  // outcome for a prefix never changes when more bytes arrive.
  const std::size_t window = kMaxPasteBytes + kPasteEnd.size();
  const std::size_t end = bytes.substr(0, window).find(kPasteEnd);
  if (end != std::string_view::npos) {
    return Decoded{PasteEvent{std::string(bytes.substr(0, end))}, end + kPasteEnd.size()};
  }
  if (bytes.size() >= window) {
    // Keep a UTF-8 character whole in one piece.
    const std::size_t cut = utf8::char_start(bytes, kMaxPasteBytes);
    return Decoded{PasteEvent{std::string(bytes.substr(0, cut))}, cut, true};
  }
  if (more_may_come) return NeedMore{};
  // The terminal stopped sending without closing the paste: hand out what came.
  return Decoded{PasteEvent{std::string(bytes)}, bytes.size()};
}

namespace detail {

DecodeResult decode_csi(std::string_view bytes, bool more_may_come) {
  if (bytes.size() == 2) {
    if (more_may_come) return NeedMore{};
    return alt_key('[');
  }
  const char first = bytes[2];
  if (first < 0x20 || first > 0x7e) return alt_key('[');
  if (first == 'M') return decode_x10_mouse(bytes, more_may_come);
  if (first == '[') {
    // Linux console function keys: ESC [ [ A .. E
    if (bytes.size() == 3) {
      if (more_may_come) return NeedMore{};
      return Invalid{3};
    }
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E') {
      return Decoded{function_key(static_cast<std::uint8_t>(c - 'A' + 1)), 4};
    }
    return is_final_byte(c) ? Invalid{4} : Invalid{3};
  }
  if (bytes.starts_with(kPasteStart)) {
    DecodeResult body = decode_paste_body(bytes.substr(kPasteStart.size()), more_may_come);
    if (auto* decoded = std::get_if<Decoded>(&body)) decoded->used += kPasteStart.size();
    return body;
  }
  std::size_t final_at = 0;
  if (auto early = scan_sequence(bytes, 2, true, more_may_come, final_at)) return *early;
  return decode_csi_body(bytes.substr(2, final_at - 2), bytes[final_at], final_at + 1);
}

DecodeResult decode_ss3(std::string_view bytes, bool more_may_come) {
  if (bytes.size() == 2) {
    if (more_may_come) return NeedMore{};
    return alt_key('O');
  }
  const char first = bytes[2];
  if (!is_param_byte(first) && !is_final_byte(first)) return alt_key('O');
  std::size_t final_at = 0;
  if (auto early = scan_sequence(bytes, 2, false, more_may_come, final_at)) return *early;
  const std::size_t used = final_at + 1;
  CsiParams params;
  if (!parse_csi_params(bytes.substr(2, final_at - 2), params)) return Invalid{used};
  // Some terminals put the modifier digit here: ESC O 5 P is Ctrl+F1.
  const std::uint8_t mods =
      params.count == 0 ? 0 : modifiers_from_param(params.at(params.count - 1));
  std::optional<KeyEvent> key = key_for_final(bytes[final_at]);
  if (!key && bytes[final_at] == 'M') key = code_key(KeyCode::Enter);  // keypad Enter
  if (!key) return Invalid{used};
  key->mods |= mods;
  return Decoded{*key, used};
}

}  // namespace detail
}  // namespace term
