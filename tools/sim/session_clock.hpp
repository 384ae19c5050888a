#pragma once
// The simulated market's clock: market time of day, the session's hours and how busy each
// moment of the day is.

#include <optional>
#include <string>
#include <string_view>

namespace tickerloom::sim {

// Market times in seconds since midnight.
inline constexpr double kPreMarketStart = 4 * 3600.0;  // 04:00, extended trading begins
inline constexpr double kOpen = 9.5 * 3600.0;          // 09:30, the regular session opens
inline constexpr double kClose = 16 * 3600.0;          // 16:00, the regular session closes
inline constexpr double kPostMarketEnd = 20 * 3600.0;  // 20:00, extended trading ends
inline constexpr double kSessionSeconds = kClose - kOpen;
inline constexpr double kDefaultClock = 9.75 * 3600.0;  // 09:45

// "HH:MM" (00:00 to 23:59, one-digit hours allowed) as seconds since midnight.
std::optional<double> parse_clock(std::string_view text);

// t as "HH:MM:SS".
std::string clock_text(double t);

// Whether t lies in the regular session, 09:30 to 16:00.
inline bool in_regular_session(double t) { return t >= kOpen && t < kClose; }

// How busy the market is at t, as a multiple of the midday lull: a busy open and close, a
// quiet midday, a trickle in extended hours, nothing overnight.
double intensity(double t);

// The busiest moment's intensity (the open).
double peak_intensity();

// The share of a normal day's volume traded by t (0 before 04:00, 1 from 20:00).
double volume_share(double t);

}  // namespace tickerloom::sim
