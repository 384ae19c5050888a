#pragma once
// The feed overlay: a box in the middle of the screen saying where the feed connects, whether
// it is up, why the last attempt failed and how much has come in, following the feed live.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "term/buffer.hpp"
#include "term/line.hpp"
#include "term/rect.hpp"

namespace tickerloom::ui {

// A byte count for the user: "812 B", "12.3 KB", "4.6 MB", "1.2 GB" (powers of 1,000).
std::string byte_text(std::uint64_t bytes);

// The lines inside the feed box for app as of now (steady clock, for ages and countdowns);
// text_width is the room for a line, so a long failure wraps onto further lines. Wall times
// are read from app.feed and shown in local time.
std::vector<term::Line> feed_lines(const App& app, SteadyTime now, std::size_t text_width);

// Draws the feed box over whatever the screen holds: its area is blanked first.
void render_feed_overlay(const App& app, term::Rect screen, SteadyTime now, term::Buffer& buf);

}  // namespace tickerloom::ui
