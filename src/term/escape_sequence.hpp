#pragma once
// The escape sequences of the input decoder: CSI ("ESC [") and SS3 ("ESC O") sequences for
// special keys, mouse reports, focus changes, bracketed paste and cursor position reports.

#include <string_view>

#include "term/input_decoder.hpp"

namespace term::detail {

// Decodes input that starts with "ESC [".
DecodeResult decode_csi(std::string_view bytes, bool more_may_come);

// Decodes input that starts with "ESC O".
DecodeResult decode_ss3(std::string_view bytes, bool more_may_come);

}  // namespace term::detail
