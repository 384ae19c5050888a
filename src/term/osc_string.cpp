#include "term/osc_string.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace term::detail {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
// The answer to the background colour query names the colour it reports.
constexpr std::string_view kBackgroundAnswer = "11;";

// One channel of an answer's colour text, scaled to 16 bits.
std::optional<std::uint16_t> parse_channel(std::string_view hex) {
  if (hex.empty() || hex.size() > 4) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (error != std::errc{} || end != hex.data() + hex.size()) return std::nullopt;
  const unsigned max = (1u << (4 * hex.size())) - 1;
  return static_cast<std::uint16_t>((value * 65535u + max / 2) / max);
}

// A whole string, its text between "ESC ]" and the terminator, `used` bytes with both.
DecodeResult finish(std::string_view text, std::size_t used) {
  if (text.starts_with(kBackgroundAnswer)) {
    if (auto colour = parse_osc_color(text.substr(kBackgroundAnswer.size()))) return Decoded{*colour, used};
  }
  return Invalid{used};
}

}  // namespace

std::optional<BackgroundColorEvent> parse_osc_color(std::string_view colour) {
  std::size_t channels = 3;
  if (colour.starts_with("rgb:")) {
    colour.remove_prefix(4);
  } else if (colour.starts_with("rgba:")) {
    colour.remove_prefix(5);
    channels = 4;
  } else {
    return std::nullopt;
  }
  std::uint16_t values[4] = {};
  for (std::size_t i = 0; i < channels; ++i) {
    const std::size_t slash = colour.find('/');
    const bool last = i + 1 == channels;
    if (last != (slash == std::string_view::npos)) return std::nullopt;
    const auto value = parse_channel(colour.substr(0, slash));
    if (!value) return std::nullopt;
    values[i] = *value;
    colour.remove_prefix(last ? colour.size() : slash + 1);
  }
  return BackgroundColorEvent{values[0], values[1], values[2]};
}

DecodeResult decode_osc(std::string_view bytes, bool more_may_come) {
  if (bytes.size() == 2) {
    if (more_may_come) return NeedMore{};
    return Decoded{char_key(U']', kAlt), 2};  // typed: Alt+]
  }
  const std::size_t limit = std::min(bytes.size(), kMaxSequenceBytes);
  for (std::size_t i = 2; i < limit; ++i) {
    if (bytes[i] == kBel) return finish(bytes.substr(2, i - 2), i + 1);
    if (bytes[i] != kEsc) continue;
    if (i + 1 == bytes.size()) {
      if (more_may_come) return NeedMore{};  // perhaps the start of ST
      return Invalid{bytes.size()};
    }
    if (bytes[i + 1] == '\\') return finish(bytes.substr(2, i - 2), i + 2);
    // Another sequence breaks the string off and starts anew at its ESC; right after "ESC ]"
    // it was no string at all but Alt+] typed.
    if (i == 2) return Decoded{char_key(U']', kAlt), 2};
    return Invalid{i};
  }
  if (bytes.size() >= kMaxSequenceBytes) return Invalid{kMaxSequenceBytes, true};
  if (more_may_come) return NeedMore{};
  return Invalid{bytes.size()};  // the terminal paused in the middle: what came is dropped
}

OscRest skip_osc_rest(std::string_view bytes, bool more_may_come) {
  const std::size_t end = bytes.find_first_of("\a\x1b");
  if (end == std::string_view::npos) return OscRest{bytes.size(), !more_may_come};
  if (bytes[end] == kBel) return OscRest{end + 1, true};
  if (end + 1 == bytes.size()) {
    if (more_may_come) return OscRest{end, false};  // the ESC may start ST
    return OscRest{bytes.size(), true};
  }
  if (bytes[end + 1] == '\\') return OscRest{end + 2, true};
  return OscRest{end, true};
}

}  // namespace term::detail
