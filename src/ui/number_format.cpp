#include "ui/number_format.hpp"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

namespace tickerloom::ui {

namespace {

// Fixed-point text with the given decimals, as printf's "%.*f" writes it: the exact binary
// value rounded, so exact ties go to the even digit (a quarter of printf's time).
std::string fixed(double value, int decimals) {
  char buf[400];  // the largest double with 4 decimals needs 314
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return ec == std::errc{} ? std::string(buf, end) : std::string();
}

struct Unit {
  double scale;
  const char* suffix;
};
constexpr Unit kUnits[] = {{1e3, "K"}, {1e6, "M"}, {1e9, "B"}, {1e12, "T"}, {1e15, "P"}, {1e18, "E"}};
// value in the largest unit not above it, one where it rounds to below 1000; with one decimal,
// else none; a larger unit when neither fits. The last try is returned even when it does not fit.
std::string scaled(double value, std::size_t width, std::string_view prefix,
                   std::string_view suffix = {}) {
  const double magnitude = value < 0 ? -value : value;
  std::size_t u = 0;
  while (u + 1 < std::size(kUnits) && magnitude >= kUnits[u + 1].scale) ++u;
  if (u + 1 < std::size(kUnits) && std::round(magnitude / kUnits[u].scale * 10) >= 10000) ++u;
  std::string text;
  for (; u < std::size(kUnits); ++u) {
    for (const int decimals : {1, 0}) {
      text = std::string(prefix) + fixed(value / kUnits[u].scale, decimals) + kUnits[u].suffix;
      text += suffix;
      if (text.size() <= width) return text;
    }
  }
  return text;
}

}  // namespace

std::string fmt_price(double value) {
  if (value == 0.0) return "-";
  return fixed(value, value < 1.0 ? 4 : 2);
}

std::string fmt_percent(double value) {
  if (value == 0.0) value = 0.0;  // a negative zero shows as zero, never "+-0.0%"
  if (value >= 0.0) return "+" + fixed(value, 1) + "%";
  return fixed(value, 1) + "%";
}

std::string fmt_volume(std::int64_t value) {
  if (value >= 1'000'000) return fixed(static_cast<double>(value) / 1e6, 1) + "M";
  if (value >= 1'000) return fixed(static_cast<double>(value) / 1e3, 0) + "K";
  return std::to_string(value);
}

std::string fmt_dollars(double value) {
  if (value >= 1e6) return "$" + fixed(value / 1e6, 1) + "M";
  if (value >= 1e3) return "$" + fixed(value / 1e3, 0) + "K";
  return "$" + fixed(value, 0);
}

std::string fmt_rvol(double value) { return fixed(value, 1) + "x"; }

std::string fit_price(double value, std::size_t width) {
  std::string text = fmt_price(value);
  for (int decimals = 1; text.size() > width && decimals >= 0; --decimals) {
    text = fixed(value, decimals);
  }
  return text.size() <= width ? text : scaled(value, width, "");
}

std::string fit_percent(double value, std::size_t width) {
  std::string text = fmt_percent(value);
  if (text.size() <= width) return text;
  if (value == 0.0) value = 0.0;
  const std::string_view sign = value >= 0.0 ? "+" : "";
  text = std::string(sign) + fixed(value, 0) + "%";
  return text.size() <= width ? text : scaled(value, width, sign, "%");
}

std::string fit_volume(std::int64_t value, std::size_t width) {
  std::string text = fmt_volume(value);
  return text.size() <= width ? text : scaled(static_cast<double>(value), width, "");
}

std::string fit_dollars(double value, std::size_t width) {
  std::string text = fmt_dollars(value);
  return text.size() <= width ? text : scaled(value, width, "$");
}

std::string fit_rvol(double value, std::size_t width) {
  std::string text = fmt_rvol(value);
  if (text.size() <= width) return text;
  text = fixed(value, 0) + "x";
  return text.size() <= width ? text : scaled(value, width, "", "x");
}

std::string fit_count(std::uint64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  return text.size() <= width ? text : scaled(static_cast<double>(value), width, "");
}

}  // namespace tickerloom::ui
