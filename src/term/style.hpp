#pragma once
// Colours, text attributes and the style patch that widgets apply to cells.

#include <cstdint>
#include <optional>

namespace term {

// A terminal colour: the terminal's default, a 256-colour palette entry or 24-bit RGB.
struct Color {
  // Which of the three forms the colour takes.
  enum class Kind : std::uint8_t { Reset, Indexed, Rgb };

  Kind kind = Kind::Reset;
  std::uint8_t index = 0;  // palette entry, for Kind::Indexed
  std::uint8_t r = 0;      // red, for Kind::Rgb
  std::uint8_t g = 0;      // green, for Kind::Rgb
  std::uint8_t b = 0;      // blue, for Kind::Rgb

  // The terminal's default colour.
  static constexpr Color reset() { return Color{}; }
  // Palette entry i, sent as 38;5;i or 48;5;i.
  static constexpr Color indexed(std::uint8_t i) { return Color{Kind::Indexed, i, 0, 0, 0}; }
  // A 24-bit colour, sent as 38;2;r;g;b or 48;2;r;g;b.
  static constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Color{Kind::Rgb, 0, red, green, blue};
  }

  bool operator==(const Color&) const = default;
};

// The standard palette entries the screens use.
namespace colors {
inline constexpr Color black = Color::indexed(0);
inline constexpr Color red = Color::indexed(1);
inline constexpr Color green = Color::indexed(2);
inline constexpr Color yellow = Color::indexed(3);
inline constexpr Color cyan = Color::indexed(6);
inline constexpr Color dark_gray = Color::indexed(8);
inline constexpr Color white = Color::indexed(15);
}  // namespace colors

// Text attributes as a bit set; combine with | and test with has().
enum class Attr : std::uint8_t {
  None = 0,
  Bold = 1 << 0,
  Underline = 1 << 1,
  Reversed = 1 << 2,
};

// Union of two attribute sets.
constexpr Attr operator|(Attr a, Attr b) {
  return static_cast<Attr>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// Intersection of two attribute sets.
constexpr Attr operator&(Attr a, Attr b) {
  return static_cast<Attr>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
// Every attribute not in a.
constexpr Attr operator~(Attr a) {
  constexpr auto all = static_cast<std::uint8_t>(Attr::Bold) | static_cast<std::uint8_t>(Attr::Underline) |
                       static_cast<std::uint8_t>(Attr::Reversed);
  return static_cast<Attr>(~static_cast<std::uint8_t>(a) & all);
}
// True when set contains every attribute of a.
constexpr bool has(Attr set, Attr a) { return (set & a) == a; }

// A patch for cells: the parts it names replace the cell's, the rest stay as they are.
// Built fluently: Style().fg(colors::black).bg(colors::white).bold().
struct Style {
  std::optional<Color> foreground;  // foreground to set, if any
  std::optional<Color> background;  // background to set, if any
  Attr add_attrs = Attr::None;      // attributes to switch on
  Attr sub_attrs = Attr::None;      // attributes to switch off (wins over add_attrs)

  // A patch that changes nothing.
  constexpr Style() = default;

  // This patch, also setting the foreground.
  constexpr Style fg(Color color) const {
    Style out = *this;
    out.foreground = color;
    return out;
  }
  // This patch, also setting the background.
  constexpr Style bg(Color color) const {
    Style out = *this;
    out.background = color;
    return out;
  }
  // This patch, also switching attrs on.
  constexpr Style add(Attr attrs) const {
    Style out = *this;
    out.add_attrs = out.add_attrs | attrs;
    out.sub_attrs = out.sub_attrs & ~attrs;
    return out;
  }
  // This patch, also switching attrs off.
  constexpr Style remove(Attr attrs) const {
    Style out = *this;
    out.sub_attrs = out.sub_attrs | attrs;
    out.add_attrs = out.add_attrs & ~attrs;
    return out;
  }
  // This patch, also switching bold on.
  constexpr Style bold() const { return add(Attr::Bold); }
  // This patch, also switching underline on.
  constexpr Style underlined() const { return add(Attr::Underline); }
  // This patch, also switching reverse video on.
  constexpr Style reversed() const { return add(Attr::Reversed); }

  // True when the patch changes nothing.
  constexpr bool empty() const {
    return !foreground && !background && add_attrs == Attr::None && sub_attrs == Attr::None;
  }

  // This patch followed by over: over's colours win, its attributes are added/removed last.
  constexpr Style patch(const Style& over) const {
    Style out;
    out.foreground = over.foreground ? over.foreground : foreground;
    out.background = over.background ? over.background : background;
    out.add_attrs = (add_attrs & ~over.sub_attrs) | over.add_attrs;
    out.sub_attrs = (sub_attrs & ~over.add_attrs) | over.sub_attrs;
    return out;
  }

  bool operator==(const Style&) const = default;
};

}  // namespace term
