#pragma once
// Numeric parameters of a control sequence: "1;5" or "97:65;2:1" (fields split by ';',
// sub-parameters by ':').

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace term::detail {

// Parsed parameters; an absent or empty number reads as 0.
struct CsiParams {
  static constexpr std::size_t kMaxFields = 8;
  static constexpr std::size_t kMaxSubs = 4;
  static constexpr std::uint32_t kCap = 10'000'000;  // larger numbers saturate here

  std::array<std::array<std::uint32_t, kMaxSubs>, kMaxFields> values{};
  std::size_t count = 0;  // number of fields; "" has 0, "1" has 1, "1;" has 2

  // Sub-parameter `sub` of field `field`, 0 when absent.
  std::uint32_t at(std::size_t field, std::size_t sub = 0) const {
    return field < count && sub < kMaxSubs ? values[field][sub] : 0;
  }
};

// Parses digits, ';' and ':'; false for any other byte or too many fields.
constexpr bool parse_csi_params(std::string_view text, CsiParams& out) {
  out = CsiParams{};
  if (text.empty()) return true;
  out.count = 1;
  std::size_t sub = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      std::uint32_t& v = out.values[out.count - 1][sub];
      v = v * 10 + static_cast<std::uint32_t>(c - '0');
      if (v > CsiParams::kCap) v = CsiParams::kCap;
    } else if (c == ';') {
      if (out.count == CsiParams::kMaxFields) return false;
      ++out.count;
      sub = 0;
    } else if (c == ':') {
      if (++sub == CsiParams::kMaxSubs) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Modifier bits from a modifier parameter (1 + bits: shift 1, alt 2, control 4, super 8, ...).
constexpr std::uint8_t modifiers_from_param(std::uint32_t value) {
  return value <= 1 ? 0 : static_cast<std::uint8_t>((value - 1) & 0x3f);
}

}  // namespace term::detail
