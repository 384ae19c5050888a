#pragma once
// Strict parsing of one feed message text.

#include <string_view>

#include "common/error.hpp"
#include "state/records.hpp"

namespace tickerloom {

// Parses one complete message text; any broken rule rejects the whole text. Uses one
// reusable JSON parser per calling thread.
Result<WsMessage> parse_ws_message(std::string_view text);

}  // namespace tickerloom
