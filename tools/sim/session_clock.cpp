#include "session_clock.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tickerloom::sim {
namespace {

constexpr double kExtendedLevel = 0.04;  // extended hours, relative to the midday lull
constexpr double kOpenBoost = 2.2;       // extra activity at the open ...
constexpr double kOpenFade = 25;         // ... fading over this many minutes
constexpr double kCloseBoost = 1.2;      // extra activity into the close ...
constexpr double kCloseRise = 20;        // ... building over this many minutes
constexpr double kSessionMinutes = kSessionSeconds / 60;

// Integral of the regular session's intensity over its first m minutes.
double session_integral(double m) {
  return m + kOpenBoost * kOpenFade * (1 - std::exp(-m / kOpenFade)) +
         kCloseBoost * kCloseRise *
             (std::exp(-(kSessionMinutes - m) / kCloseRise) - std::exp(-kSessionMinutes / kCloseRise));
}

// Integral of the intensity from 04:00 to t, in minutes.
double integral_to(double t) {
  const double pre = (std::clamp(t, kPreMarketStart, kOpen) - kPreMarketStart) / 60;
  const double regular = (std::clamp(t, kOpen, kClose) - kOpen) / 60;
  const double post = (std::clamp(t, kClose, kPostMarketEnd) - kClose) / 60;
  return kExtendedLevel * (pre + post) + session_integral(regular);
}

}  // namespace

std::optional<double> parse_clock(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3) {
    return std::nullopt;
  }
  const auto number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size() || digits.front() == '+' ||
        digits.front() == '-') {
      return std::nullopt;
    }
    return value;
  };
  const auto h = number(text.substr(0, colon));
  const auto m = number(text.substr(colon + 1));
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  return *h * 3600.0 + *m * 60.0;
}

std::string clock_text(double t) {
  const auto s = static_cast<long>(std::floor(std::max(t, 0.0)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return buf;
}

double intensity(double t) {
  if (in_regular_session(t)) {
    const double m = (t - kOpen) / 60;
    return 1 + kOpenBoost * std::exp(-m / kOpenFade) +
           kCloseBoost * std::exp(-(kSessionMinutes - m) / kCloseRise);
  }
  if (t >= kPreMarketStart && t < kPostMarketEnd) return kExtendedLevel;
  return 0;
}

double peak_intensity() { return intensity(kOpen); }

double volume_share(double t) { return integral_to(t) / integral_to(kPostMarketEnd); }

}  // namespace tickerloom::sim
