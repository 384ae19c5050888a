#include "ui/number_format.hpp"

#include <cstdio>

namespace tickerloom::ui {

namespace {

// Fixed-point text with the given decimals; glibc's printf rounds the exact binary
// value, so exact ties go to the even digit.
std::string fixed(double value, int decimals) {
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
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

}  // namespace tickerloom::ui
