#pragma once
// How the screen is drawn for the terminal at hand: its colour theme, the form of the odd-row
// stripe, and whether its line characters must be ASCII.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tickerloom {

// The colour themes, in the order t cycles them.
enum class Theme : std::uint8_t {
  Dark,         // the screen's own colours, for a dark background
  Light,        // the same meanings in colours that read on a light background
  ColourBlind,  // blue for up and orange for down instead of green and red
  Plain,        // no colour: up and down by ▲/▼, emphasis by bold and reverse video
};

// The look of the screen; part of what the user sees, so frames compare it.
struct Look {
  Theme theme = Theme::Dark;
  bool stripe_256 = false;   // the stripe from the 256-colour palette instead of 24-bit (T)
  bool ascii_lines = false;  // the terminal draws line characters two cells wide: use ASCII
  bool theme_chosen = false; // the user picked a theme: a late background answer leaves it
  std::optional<std::chrono::steady_clock::time_point> note_until;  // the theme's name shows until then

  bool operator==(const Look&) const = default;
};

// How long the note naming the theme shows after t or T.
inline constexpr std::chrono::seconds kLookNoteTime{3};

// The theme after theme in the order t cycles them: Dark, Light, ColourBlind, Plain, Dark.
Theme next_theme(Theme theme);

// t: the next theme, as the user's choice; its note shows for kLookNoteTime from now.
void cycle_theme(Look& look, std::chrono::steady_clock::time_point now);

// T: the stripe in its other form (24-bit or the 256-colour palette); the note shows from now.
void toggle_stripe_form(Look& look, std::chrono::steady_clock::time_point now);

// Whether the note shows at now.
bool look_note_shows(const Look& look, std::chrono::steady_clock::time_point now);

}  // namespace tickerloom
