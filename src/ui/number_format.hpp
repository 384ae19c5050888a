#pragma once
// The five number formats of the screen. Each picks its branch on the unrounded value,
// then rounds to a fixed number of decimals (exact ties to the even digit).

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

}  // namespace tickerloom::ui
