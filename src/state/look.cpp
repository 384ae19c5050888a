/*
 * Steps the theme or stripe form, both restarting one shared note deadline that is compared with
 * the caller's time rather than cleared.
 */
#include "state/look.hpp"

namespace tickerloom {

Theme next_theme(Theme theme) {
  switch (theme) {
    case Theme::Dark:
      return Theme::Light;
    case Theme::Light:
      return Theme::ColourBlind;
    case Theme::ColourBlind:
      return Theme::Plain;
    case Theme::Plain:
      // Leaves the switch for the wrap to Dark, where a value outside the enum also lands.
      break;
  }
  return Theme::Dark;
}

void cycle_theme(Look& look, std::chrono::steady_clock::time_point now) {
  look.theme = next_theme(look.theme);
  look.theme_chosen = true;
  look.note_until = now + kLookNoteTime;
}

void toggle_stripe_form(Look& look, std::chrono::steady_clock::time_point now) {
  look.stripe_256 = !look.stripe_256;
  look.note_until = now + kLookNoteTime;
}

bool look_note_shows(const Look& look, std::chrono::steady_clock::time_point now) {
  // The end is exclusive: a press at 10 s shows through 12.9 s, not at 13 s.
  return look.note_until && now < *look.note_until;
}

}  // namespace tickerloom
