#pragma once
// The screen in the look the user chose. Drawing code draws in the dark theme's colours,
// which stand for what each colour means; one pass over the drawn cells then turns them into
// the chosen theme's colours, the stripe's form and ASCII line characters. Only the plain
// theme's marks of up and down are content, drawn where the numbers are.

#include <string>
#include <string_view>

#include "state/app.hpp"
#include "state/look.hpp"
#include "term/buffer.hpp"
#include "term/rect.hpp"
#include "term/style.hpp"

namespace tickerloom::ui {

// The grey of the xterm 256-colour palette (its grey ramp 232..255 and the colour cube's
// greys) nearest to the 24-bit colour rgb.
term::Color nearest_grey_256(term::Color rgb);

// The odd rows' background under look: the theme's 24-bit stripe or its nearest palette grey;
// the default background under the plain theme, which has no stripes.
term::Color stripe_colour(const Look& look);

// Turns the cells of rows [top, bottom) of frame, drawn in the dark theme's colours with the
// 24-bit stripe, into look: the theme's colours, the stripe's form, ASCII line characters.
// Leaves the default look's cells alone without visiting them. A cell that passes again stays
// as it is: no theme maps a colour onto one that it maps further.
void apply_look(const Look& look, term::Buffer& frame, int top, int bottom);

// The theme's name: "dark", "light", "colour-blind" or "plain".
std::string_view theme_name(Theme theme);

// The note after t or T: "Theme: light", followed by ", 256 colours" while the stripe takes
// its 256-colour form.
std::string look_note_text(const Look& look);

// Draws "  " and the note on the line bar of view's tab bar while it shows at now and no search
// or scan is typed there: after the bar's own text, or over its right end when the rest of the
// line is too short for it.
void render_look_note(const App& app, const TableView& view, term::Rect bar, term::Buffer& buf, SteadyTime now);

// text, a change cell whose first character is a blank, with that blank made ▲ for a value
// above 0 and ▼ below 0 under the plain theme, which has no colours to tell them by; otherwise
// text as it is.
std::string change_marked(std::string text, double value, Theme theme);

}  // namespace tickerloom::ui
