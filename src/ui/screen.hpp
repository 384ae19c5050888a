#pragma once
// The whole screen: the summary panel on top, the scanner panel below.

#include "state/app.hpp"
#include "term/buffer.hpp"

namespace tickerloom::ui {

// Lines of the summary panel at the top of the screen.
inline constexpr std::uint16_t kSummaryHeight = 6;

// Builds one frame from the shared state: takes the lock once for both panels and
// releases it before returning, so the terminal is written without it.
void render_screen(Shared& shared, term::Buffer& frame);

}  // namespace tickerloom::ui
