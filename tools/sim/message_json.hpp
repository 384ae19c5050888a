#pragma once
// Feed messages as JSON texts, the way the scanner service writes them.

#include <span>
#include <string>
#include <string_view>

#include "state/records.hpp"

namespace tickerloom::sim {

// {"type":"snapshot"|"update","symbols":[...]} with one object per row; absent optional
// fields are left out.
std::string encode_symbols(std::string_view type, std::span<const SymbolRow> rows);

// {"type":"afterhours","symbols":[...]}.
std::string encode_after_hours(std::span<const AhRow> rows);

// {"type":"ping"}.
std::string encode_ping();

// s as a JSON string literal, quotes included.
std::string json_quote(std::string_view s);

}  // namespace tickerloom::sim
