#pragma once
// Mouse reports in the three encodings terminals use: X10 ("CSI M" and three bytes, also
// with UTF-8 coordinates), urxvt ("CSI b;x;y M") and SGR ("CSI < b;x;y M" or "m").

#include <cstdint>
#include <optional>
#include <string_view>

#include "term/csi_params.hpp"
#include "term/input_decoder.hpp"

namespace term::detail {

// The event for a button code and 1-based cell; nullopt for codes we do not report
// (extra buttons 8 to 11). `released` is the SGR final 'm'.
std::optional<MouseEvent> mouse_event(std::uint32_t code, std::uint32_t x, std::uint32_t y,
                                      bool released);

// Decodes "ESC [ M" followed by three X10 values; `bytes` starts with ESC.
DecodeResult decode_x10_mouse(std::string_view bytes, bool more_may_come);

// Decodes an SGR report from its parameters (after '<') and final; `used` is its length.
DecodeResult decode_sgr_mouse(const CsiParams& params, char final_byte, std::size_t used);

// Decodes an urxvt report "CSI b;x;y M" from its parameters; `used` is its length.
DecodeResult decode_urxvt_mouse(const CsiParams& params, std::size_t used);

}  // namespace term::detail
