#include "term/mouse_report.hpp"

#include "common/utf8.hpp"

namespace term::detail {

namespace {

constexpr std::uint32_t kShiftBit = 4;
constexpr std::uint32_t kAltBit = 8;
constexpr std::uint32_t kControlBit = 16;
constexpr std::uint32_t kMotionBit = 32;
constexpr std::uint32_t kWheelBit = 64;
constexpr std::uint32_t kExtraButtonBit = 128;
constexpr std::uint32_t kMaxCoordinate = 65536;  // 1-based; larger does not fit a cell index

// One X10 value: a raw byte, or (in the UTF-8 extended mode) a two-byte UTF-8 character.
struct X10Value {
  enum { kValue, kNeedMore } state = kValue;
  std::uint32_t value = 0;
  std::size_t length = 0;
};

X10Value read_x10_value(std::string_view bytes, std::size_t i, bool more_may_come) {
  if (i >= bytes.size()) return {X10Value::kNeedMore};
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  // Values up to 2047 fit two UTF-8 bytes; a lone byte >= 0x80 is the plain X10 form.
  if (utf8::sequence_length(b0) == 2) {
    const utf8::Char c = utf8::decode(bytes.substr(i));
    if (c.valid) return {X10Value::kValue, c.value, 2};
    if (c.cut_short && more_may_come) return {X10Value::kNeedMore};
  }
  return {X10Value::kValue, b0, 1};
}

}  // namespace

std::optional<MouseEvent> mouse_event(std::uint32_t code, std::uint32_t x, std::uint32_t y,
                                      bool released) {
  if ((code & kExtraButtonBit) != 0 || x > kMaxCoordinate || y > kMaxCoordinate) {
    return std::nullopt;
  }
  MouseEvent event;
  event.column = static_cast<std::uint16_t>(x == 0 ? 0 : x - 1);
  event.row = static_cast<std::uint16_t>(y == 0 ? 0 : y - 1);
  if ((code & kShiftBit) != 0) event.mods |= kShift;
  if ((code & kAltBit) != 0) event.mods |= kAlt;
  if ((code & kControlBit) != 0) event.mods |= kControl;

  const std::uint32_t low = code & 3;
  if ((code & kWheelBit) != 0) {
    constexpr MouseKind kWheel[] = {MouseKind::ScrollUp, MouseKind::ScrollDown,
                                    MouseKind::ScrollLeft, MouseKind::ScrollRight};
    event.kind = kWheel[low];
    event.button = MouseButton::None;
    return event;
  }
  constexpr MouseButton kButtons[] = {MouseButton::Left, MouseButton::Middle, MouseButton::Right,
                                      MouseButton::None};
  event.button = kButtons[low];
  if ((code & kMotionBit) != 0) {
    event.kind = low == 3 ? MouseKind::Moved : MouseKind::Drag;
  } else if (low == 3 || released) {
    // X10 and urxvt say "released" without naming the button (low bits 3).
    event.kind = MouseKind::Up;
  } else {
    event.kind = MouseKind::Down;
  }
  return event;
}

DecodeResult decode_x10_mouse(std::string_view bytes, bool more_may_come) {
  std::size_t i = 3;  // after ESC [ M
  std::uint32_t values[3] = {};
  for (std::uint32_t& value : values) {
    const X10Value v = read_x10_value(bytes, i, more_may_come);
    if (v.state == X10Value::kNeedMore) {
      if (more_may_come) return NeedMore{};
      return Invalid{bytes.size()};
    }
    value = v.value;
    i += v.length;
  }
  // Every value carries an offset of 32, so a smaller one is not a report.
  if (values[0] < 32 || values[1] < 32 || values[2] < 32) return Invalid{i};
  const auto event = mouse_event(values[0] - 32, values[1] - 32, values[2] - 32, false);
  if (!event) return Invalid{i};
  return Decoded{*event, i};
}

DecodeResult decode_sgr_mouse(const CsiParams& params, char final_byte, std::size_t used) {
  if (params.count != 3) return Invalid{used};
  const auto event = mouse_event(params.at(0), params.at(1), params.at(2), final_byte == 'm');
  if (!event) return Invalid{used};
  return Decoded{*event, used};
}

DecodeResult decode_urxvt_mouse(const CsiParams& params, std::size_t used) {
  if (params.count != 3 || params.at(0) < 32) return Invalid{used};
  const auto event = mouse_event(params.at(0) - 32, params.at(1), params.at(2), false);
  if (!event) return Invalid{used};
  return Decoded{*event, used};
}

}  // namespace term::detail
