#include "ui/theme.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "term/ascii_lines.hpp"
#include "term/cell.hpp"
#include "term/line.hpp"
#include "ui/styles.hpp"
#include "ui/tab_bar.hpp"

namespace tickerloom::ui {
namespace {

using term::Attr;
using term::Cell;
using term::Color;
namespace colors = term::colors;

// What a theme makes of each palette entry a cell was drawn with, by index.
struct Recolour {
  std::array<Color, 256> fg;  // foregrounds
  std::array<Color, 256> bg;  // backgrounds
};

// Every palette entry to itself.
constexpr Recolour unchanged() {
  Recolour map{};
  for (int i = 0; i < 256; ++i) {
    map.fg[i] = map.bg[i] = Color::indexed(static_cast<std::uint8_t>(i));
  }
  return map;
}

// For a light background: dark text where the dark theme has white, deeper colours that read
// on white, and highlights (black text on a light background) turned into white text on a
// dark one. Entries 16 and up are fixed by the palette, unlike the sixteen a terminal's
// colour scheme may change.
constexpr Recolour light() {
  Recolour map = unchanged();
  constexpr std::pair<Color, Color> kText[] = {
      {colors::white, Color::indexed(16)},       // black
      {colors::black, Color::indexed(231)},      // white, the text of highlights
      {colors::green, Color::indexed(28)},       // #008700
      {colors::red, Color::indexed(160)},        // #d70000
      {colors::yellow, Color::indexed(136)},     // #af8700
      {colors::cyan, Color::indexed(31)},        // #0087af
      {colors::dark_gray, Color::indexed(243)},  // #767676
  };
  for (const auto& [from, to] : kText) map.fg[from.index] = map.bg[from.index] = to;
  return map;
}

// Blue for a rise and orange for a fall, which colour-blind eyes tell apart; else the dark
// theme's colours.
constexpr Recolour colour_blind() {
  Recolour map = unchanged();
  map.fg[colors::green.index] = map.bg[colors::green.index] = Color::indexed(33);  // #0087ff
  map.fg[colors::red.index] = map.bg[colors::red.index] = Color::indexed(208);     // #ff8700
  return map;
}

constexpr Recolour kUnchanged = unchanged();
constexpr Recolour kLight = light();
constexpr Recolour kColourBlind = colour_blind();

// The light theme's stripe: a pale grey a little blue, as the dark one is a little blue.
constexpr Color kLightStripe = Color::rgb(232, 232, 238);

// Restyles every cell with restyle and, for ASCII lines, gives it its symbol's ASCII form: one
// walk over the frame for both.
template <class Restyle>
void restyle_cells(std::span<Cell> cells, bool ascii_lines, Restyle restyle) {
  if (ascii_lines) {
    for (Cell& cell : cells) {
      restyle(cell);
      term::use_ascii_form(cell);
    }
  } else {
    for (Cell& cell : cells) restyle(cell);
  }
}

// The colours of map, the stripe as stripe.
auto recolour(const Recolour& map, Color stripe) {
  return [&map, stripe](Cell& cell) {
    if (cell.fg.kind == Color::Kind::Indexed) cell.fg = map.fg[cell.fg.index];
    if (cell.bg.kind == Color::Kind::Indexed) {
      cell.bg = map.bg[cell.bg.index];
    } else if (cell.bg == styles::kStripeColor) {
      cell.bg = stripe;
    }
  };
}

// No colour at all: yellow's emphasis as bold, a coloured background (a highlight) as reverse
// video, the stripe dropped.
// A lambda, so that the walk over the cells inlines it.
constexpr auto make_plain = [](Cell& cell) {
  // Most cells have the default colours: nothing to write.
  if (cell.fg.kind == Color::Kind::Reset && cell.bg.kind == Color::Kind::Reset) return;
  if (cell.fg == colors::yellow) cell.attrs = cell.attrs | Attr::Bold;
  if (cell.bg.kind != Color::Kind::Reset && cell.bg != styles::kStripeColor) cell.attrs = cell.attrs | Attr::Reversed;
  cell.fg = Color::reset();
  cell.bg = Color::reset();
};

// Squared distance of two 24-bit colours.
int distance(Color a, Color b) {
  const auto d = [](int x, int y) { return (x - y) * (x - y); };
  return d(a.r, b.r) + d(a.g, b.g) + d(a.b, b.b);
}

}  // namespace

Color nearest_grey_256(Color rgb) {
  std::uint8_t best = 16;
  int best_distance = distance(rgb, Color::rgb(0, 0, 0));
  const auto consider = [&](std::uint8_t index, std::uint8_t level) {
    const int d = distance(rgb, Color::rgb(level, level, level));
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  };
  // The colour cube's greys: 16 (black) and every 43rd entry after it, to 231 (white).
  constexpr std::uint8_t kCubeLevels[] = {0, 95, 135, 175, 215, 255};
  for (std::uint8_t k = 1; k < 6; ++k) consider(static_cast<std::uint8_t>(16 + 43 * k), kCubeLevels[k]);
  // The grey ramp: 232 is 8, each entry 10 more.
  for (std::uint8_t i = 0; i < 24; ++i) {
    consider(static_cast<std::uint8_t>(232 + i), static_cast<std::uint8_t>(8 + 10 * i));
  }
  return Color::indexed(best);
}

Color stripe_colour(const Look& look) {
  if (look.theme == Theme::Plain) return Color::reset();
  const Color stripe = look.theme == Theme::Light ? kLightStripe : styles::kStripeColor;
  return look.stripe_256 ? nearest_grey_256(stripe) : stripe;
}

void apply_look(const Look& look, term::Buffer& frame, int top, int bottom) {
  if (look.theme == Theme::Dark && !look.stripe_256 && !look.ascii_lines) return;
  const std::span<Cell> cells = frame.row_cells(top, bottom);
  switch (look.theme) {
    case Theme::Dark:
      if (look.stripe_256) {
        restyle_cells(cells, look.ascii_lines, recolour(kUnchanged, stripe_colour(look)));
      } else {
        restyle_cells(cells, look.ascii_lines, [](Cell&) {});
      }
      break;
    case Theme::Light:
      restyle_cells(cells, look.ascii_lines, recolour(kLight, stripe_colour(look)));
      break;
    case Theme::ColourBlind:
      restyle_cells(cells, look.ascii_lines, recolour(kColourBlind, stripe_colour(look)));
      break;
    case Theme::Plain:
      restyle_cells(cells, look.ascii_lines, make_plain);
      break;
  }
}

std::string_view theme_name(Theme theme) {
  switch (theme) {
    case Theme::Dark:
      return "dark";
    case Theme::Light:
      return "light";
    case Theme::ColourBlind:
      return "colour-blind";
    case Theme::Plain:
      break;
  }
  return "plain";
}

std::string look_note_text(const Look& look) {
  std::string text = "Theme: " + std::string(theme_name(look.theme));
  if (look.stripe_256) text += ", 256 colours";
  return text;
}

// The cells under the note: what is drawn there before is wiped.
constexpr term::Style kBlankCell =
    term::Style().fg(Color::reset()).bg(Color::reset()).remove(Attr::Bold | Attr::Underline | Attr::Reversed);

void render_look_note(const App& app, const TableView& view, term::Rect bar, term::Buffer& buf, SteadyTime now) {
  // A prompt being typed keeps the line to itself.
  if (!look_note_shows(app.look, now) || bar.width == 0 || view.search_mode || view.scan_mode) return;
  const term::Line note({"  ", {look_note_text(app.look), styles::kCyan}});
  const std::size_t used = tab_bar_line(app, view, bar.width).width();
  const std::size_t width = note.width();
  std::size_t at = used + width <= bar.width ? used : bar.width > width ? bar.width - width : 0;
  // Over the labels, a label it would cut goes whole.
  for (const TabLabel& label : tab_labels(app, view, bar.width)) {
    if (label.begin < at && at < label.end) at = label.begin;
  }
  const term::Rect rest{static_cast<std::uint16_t>(bar.x + at), bar.y, static_cast<std::uint16_t>(bar.width - at), 1};
  buf.set_string(rest.x, rest.y, std::string(rest.width, ' '), kBlankCell);
  term::render_line(note, rest, buf);
}

std::string change_marked(std::string text, double value, Theme theme) {
  if (theme != Theme::Plain || text.empty() || text.front() != ' ') return text;
  if (value > 0.0) text.replace(0, 1, "▲");
  if (value < 0.0) text.replace(0, 1, "▼");
  return text;
}

}  // namespace tickerloom::ui
