#pragma once
// How fresh the feed is: the age of the last message and the countdown to the next
// connection attempt, shown on the summary panel's top border.

#include <chrono>
#include <string>
#include <vector>

#include "state/app.hpp"
#include "term/line.hpp"

namespace tickerloom::ui {

// An age for the user: tenths of a second under a minute ("0.3s", cut, not rounded, so it
// never reads 60.0s), "2m 5s" under an hour, "3h 12m" beyond; a negative age reads 0.0s.
std::string age_text(std::chrono::steady_clock::duration age);

// Whole seconds left, rounded up so the count ends at 1s rather than 0s: "4s".
std::string countdown_text(std::chrono::steady_clock::duration left);

// How long a connected feed may send nothing (no message, pings included) before its
// "last msg" text turns yellow.
inline constexpr std::chrono::seconds kQuietFeed{10};

// Whether app's feed is connected and has sent no message for kQuietFeed as of now.
bool feed_is_quiet(const App& app, SteadyTime now);

// Right-aligned border titles as of now: " last msg <age> " once a message has been applied
// (yellow while the feed is quiet), then " retry in <n>s · i: why " while disconnected with an
// attempt still to come; none before either.
std::vector<term::Line> feed_status_titles(const App& app, SteadyTime now);

}  // namespace tickerloom::ui
