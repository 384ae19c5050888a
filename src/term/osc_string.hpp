#pragma once
// Operating system command strings in the input ("ESC ]" text, ended by BEL or ST "ESC \"):
// the terminal's answers to OSC queries. The background colour answer (OSC 11) becomes an
// event; every other string is dropped whole, so that none of its text is ever read as keys.

#include <cstddef>
#include <optional>
#include <string_view>

#include "term/event.hpp"
#include "term/input_decoder.hpp"

namespace term::detail {

// Decodes input that starts with "ESC ]". A string not ended within kMaxSequenceBytes is
// dropped with Invalid::osc_open set: its rest is dropped by skip_osc_rest.
DecodeResult decode_osc(std::string_view bytes, bool more_may_come);

// What to drop of the rest of a string cut at kMaxSequenceBytes.
struct OscRest {
  std::size_t drop = 0;  // bytes to drop from the start
  bool done = false;     // the string ended (or the input paused): what follows is input again
};

// Finds the end of the rest of a cut string: its terminator, or an ESC that starts another
// sequence (kept). With more_may_come false the string ends with the bytes given.
OscRest skip_osc_rest(std::string_view bytes, bool more_may_come);

// The colour of an answer's colour text as xterm sends it: "rgb:R/G/B" with 1 to 4 hex digits
// a channel (each scaled as value / (16^digits - 1)), or "rgba:R/G/B/A" (alpha unused).
std::optional<BackgroundColorEvent> parse_osc_color(std::string_view colour);

}  // namespace term::detail
