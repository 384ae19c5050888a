#pragma once
// The five number formats of the screen. Each picks its branch on the unrounded value,
// then rounds to a fixed number of decimals (exact ties to the even digit).

#include <cstddef>
#include <cstdint>
#include <string>

namespace tickerloom::ui {

// Price: "-" for zero, four decimals below 1, two decimals otherwise.
std::string fmt_price(double value);

// Signed percent: "+3.5%", "-12.2%"; a negative zero counts as zero ("+0.0%").
std::string fmt_percent(double value);

// Volume: "12.3M" from a million, "2K" from a thousand, else the plain integer.
std::string fmt_volume(std::int64_t value);

// Dollar volume: "$2.5M" from a million, "$1K" from a thousand, else "$999".
std::string fmt_dollars(double value);

// Relative volume: "2.0x".
std::string fmt_rvol(double value);

// Table cell texts of at most width characters. Each is the format's own text when that fits;
// otherwise the same number with fewer decimals, then in a larger unit (K, M, B, T, ...), so
// that cutting a text to its column never changes what it reads as ("$1762.7M" becomes
// "$1.8B", not "$1762.7"). Only a number too large for every unit is still cut.
std::string fit_price(double value, std::size_t width);
std::string fit_percent(double value, std::size_t width);
std::string fit_volume(std::int64_t value, std::size_t width);
std::string fit_dollars(double value, std::size_t width);
std::string fit_rvol(double value, std::size_t width);
// A plain count (the high-of-day breaks).
std::string fit_count(std::uint64_t value, std::size_t width);

}  // namespace tickerloom::ui
