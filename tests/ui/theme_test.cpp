// The themes on screen: every cell of the summary, the tab bar, the table, the legend and the
// detail in each theme's colours, the plain theme's ▲/▼ in the change cells, the stripe's
// 256-colour form, the theme's note on the tab bar and the ASCII line characters.

#include "ui/theme.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "common/version.hpp"
#include "state/app_alerts.hpp"
#include "state/app_detail.hpp"
#include "state/app_watch.hpp"
#include "state/view_actions.hpp"
#include "state/views.hpp"
#include "support/buffer_assert.hpp"
#include "ui/detail.hpp"
#include "ui/overlay.hpp"
#include "ui/screen.hpp"
#include "ui/screen_test_support.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace theme_test {

using namespace std::chrono_literals;
using term::Buffer;
using term::Color;
using term::Rect;
using term::Style;
using test::add;
using test::border;
using test::boxed;
using test::row_text;
using test::RowFields;
using test::style_piece;

constexpr std::uint16_t kWidth = 92;
constexpr std::uint16_t kHeight = 15;
const SteadyTime kT0 = SteadyTime{} + 100s;

constexpr std::string_view kTabs =
    "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min] [8:All] [9:AH]";
constexpr std::string_view kHeader =
    " Sym     Last     Chg%     Vol      RVol    Gap%     HOD      HOD#    $Vol     VPM   ";
constexpr std::string_view kLegend = "1-9:tabs  ↑↓jk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  1/3";

// Left edge and width of each column of the table views, relative to the table area (column 1).
constexpr std::uint16_t kStarts[] = {0, 8, 17, 26, 35, 43, 52, 61, 69, 78};
constexpr std::uint16_t kWidths[] = {7, 8, 8, 8, 7, 8, 8, 7, 8, 7};

// The styles a theme gives each meaning, spelled out as the cells must hold them.
struct Palette {
  const char* name;
  Look look;
  Style muted;         // labels, absent values, unselected tabs
  Style up;            // a rise, the connected dot, the up count
  Style down;          // a fall, the down count
  Style zero;          // no change, a relative volume below 2
  Style yellow;        // high-of-day counts, the legend's keys
  Style cyan;          // a relative volume of 2 or more, notes
  Style symbol;        // table symbols, leaders, the detail's name
  Style hod_symbol;    // high-of-day breakers
  Style selected_tab;  // the selected tab
  Style header;        // the table's header line
  Style odd_row;       // the stripe
  bool arrows;         // ▲/▼ before changes
};

Style fg(int index) { return Style().fg(Color::indexed(static_cast<std::uint8_t>(index))); }

Look look_of(Theme theme, bool stripe_256 = false) {
  Look look;
  look.theme = theme;
  look.stripe_256 = stripe_256;
  return look;
}

const Palette kDark{"dark",          look_of(Theme::Dark), styles::kMuted,     styles::kGreen,
                    styles::kRed,    styles::kWhite,       styles::kYellow,    styles::kCyan,
                    styles::kSymbolCell, styles::kHodSymbol, styles::kSelectedTab, styles::kHeader,
                    styles::kOddRow, false};

Palette with_stripe(Palette p, const char* name, Style odd_row) {
  p.name = name;
  p.look.stripe_256 = true;
  p.odd_row = odd_row;
  return p;
}

Palette colour_blind() {
  Palette p = kDark;
  p.name = "colour-blind";
  p.look = look_of(Theme::ColourBlind);
  p.up = fg(33);
  p.down = fg(208);
  return p;
}

const Palette kLight{"light",
                     look_of(Theme::Light),
                     fg(243),
                     fg(28),
                     fg(160),
                     fg(16),
                     fg(136),
                     fg(31),
                     fg(16).bold(),
                     fg(136).bold(),
                     fg(231).bg(Color::indexed(16)).bold(),
                     fg(16).bold().underlined(),
                     Style().bg(Color::rgb(232, 232, 238)),
                     false};

const Palette kPlain{"plain",       look_of(Theme::Plain), {}, {}, {}, {}, Style().bold(), {}, Style().bold(),
                     Style().bold(), Style().bold().reversed(), Style().bold().underlined(), {}, true};

const Palette kPalettes[] = {
    kDark,
    with_stripe(kDark, "dark, 256 colours", Style().bg(Color::indexed(233))),
    kLight,
    with_stripe(kLight, "light, 256 colours", Style().bg(Color::indexed(255))),
    colour_blind(),
    kPlain,
};

// Three rows whose cells cover every colour rule: a rise, no change and a fall that rounds to
// zero, absent values, the 2.0 relative-volume threshold, high-of-day counts, two sectors.
void add_three_rows(App& app) {
  add(app, RowFields{.sym = "AAPL", .last = 189.5, .chg = 3.46, .vol = 12'345'678, .rvol = 2.0, .gap = -0.04,
                     .hod = 190.25, .hodc = 3, .dvol = 2.5e8, .sector = "Technology", .vpm = 45'000});
  add(app, RowFields{.sym = "ABCDEFGH", .last = 0.5, .chg = 0.0, .vol = 999'999, .rvol = 1.96, .hod = 0.99999,
                     .dvol = 999.6, .sector = "Energy", .vpm = 999});
  add(app, RowFields{.sym = "X", .last = 12.5, .vol = 1500, .gap = -0.0, .hod = 12.5, .hodc = 12, .dvol = 1000,
                     .vpm = -2500});
}

Buffer draw_screen(const App& app, SteadyTime now = kT0) {
  Buffer frame = Buffer::empty(Rect{0, 0, kWidth, kHeight});
  render_screen_locked(app, frame, now);
  return frame;
}

// Patches column col of table line y.
void style_cell(Buffer& buf, std::uint16_t y, std::size_t col, const Style& style) {
  buf.set_style(Rect{static_cast<std::uint16_t>(1 + kStarts[col]), y, kWidths[col], 1}, style);
}

// The screen of add_three_rows in palette p, cell by cell.
Buffer expected_screen(const Palette& p) {
  const std::string title = " v" + version_text() + " ";
  std::string top = "┌ marrowtip Scanner ";
  for (std::size_t i = 21; i < kWidth; ++i) top += "─";
  top += "┐";
  std::string bottom = "└";
  for (std::size_t i = 2 + title.size(); i < kWidth; ++i) bottom += "─";
  bottom += title + "┘";
  std::string rows[] = {
      " AAPL     189.50    +3.5%    12.3M    2.0x    -0.0%   190.25       3  $250.0M     45K",
      " ABCDEF   0.5000    +0.0%    1000K    2.0x        -   1.0000       0    $1000     999",
      " X         12.50        -       2K       -    +0.0%    12.50      12      $1K   -2500",
  };
  if (p.arrows) {
    // The leading blanks of AAPL's rise and fall; no change and absent values have none.
    rows[0].replace(kStarts[5], 1, "▼");
    rows[0].replace(kStarts[2], 1, "▲");
  }
  const std::size_t inner = kWidth - 2;
  Buffer expected = Buffer::with_lines({
      top,
      boxed("● Connected  │  3 symbols  │  ▲ 1  ▼ 0  ─ 2", inner),
      boxed("Sectors:  Technology +3.5%  ·  Energy +0.0%", inner),
      boxed("$ Leaders:  AAPL $250.0M  ·  X $1K  ·  ABCDEFGH $1000", inner),
      boxed("HOD Breaks:  2 symbols  ·  Top: X 12x  AAPL 3x", inner),
      bottom,
      border("┌", "┐", inner),
      boxed(kTabs, inner),
      boxed("", inner),
      boxed(kHeader, inner),
      boxed(rows[0], inner),
      boxed(rows[1], inner),
      boxed(rows[2], inner),
      boxed(kLegend, inner),
      border("└", "┘", inner),
  });
  style_piece(expected, 1, "●", p.up);
  style_piece(expected, 1, "▲ 1", p.up);
  style_piece(expected, 1, "▼ 0", p.down);
  style_piece(expected, 1, "─ 2", p.muted);
  style_piece(expected, 2, "Sectors:  ", p.muted);
  style_piece(expected, 2, "+3.5%", p.up);
  style_piece(expected, 2, "+0.0%", p.zero);
  style_piece(expected, 3, "$ Leaders:  ", p.muted);
  style_piece(expected, 3, "AAPL", p.symbol);
  style_piece(expected, 3, "X", p.symbol, 30);
  style_piece(expected, 3, "ABCDEFGH", p.symbol);
  style_piece(expected, 4, "HOD Breaks:  ", p.muted);
  style_piece(expected, 4, "X", p.hod_symbol);
  style_piece(expected, 4, " 12x", p.yellow);
  style_piece(expected, 4, "AAPL", p.hod_symbol);
  style_piece(expected, 4, " 3x", p.yellow);
  style_piece(expected, 5, title, p.muted);

  for (std::string_view tab : {"[1:Volume]", "[2:Gainers]", "[3:Losers]", "[4:Gaps]", "[5:Active]", "[6:HOD]",
                               "[7:Vol/Min]", "[8:All]", "[9:AH]"}) {
    style_piece(expected, 7, tab, tab == "[1:Volume]" ? p.selected_tab : p.muted);
  }
  expected.set_style(Rect{1, 9, static_cast<std::uint16_t>(inner), 1}, p.header);
  expected.set_style(Rect{1, 11, static_cast<std::uint16_t>(inner), 1}, p.odd_row);
  for (std::uint16_t y = 10; y <= 12; ++y) style_cell(expected, y, 0, p.symbol);
  // AAPL: a rise, 2.0x, a fall that rounds to zero, three new highs.
  style_cell(expected, 10, 2, p.up);
  style_cell(expected, 10, 4, p.cyan);
  style_cell(expected, 10, 5, p.down);
  style_cell(expected, 10, 7, p.yellow);
  // ABCDEFGH: no change, 1.96x, no gap, no new highs.
  style_cell(expected, 11, 2, p.zero);
  style_cell(expected, 11, 4, p.zero);
  style_cell(expected, 11, 5, p.muted);
  style_cell(expected, 11, 7, p.muted);
  // X: no change or relative volume given, a gap of negative zero, twelve new highs.
  style_cell(expected, 12, 2, p.muted);
  style_cell(expected, 12, 4, p.muted);
  style_cell(expected, 12, 5, p.zero);
  style_cell(expected, 12, 7, p.yellow);

  style_piece(expected, 13, "1-9", p.yellow);
  style_piece(expected, 13, "↑↓jk", p.yellow);
  style_piece(expected, 13, "PgUp/PgDn", p.yellow);
  style_piece(expected, 13, "/", p.yellow, 40);
  style_piece(expected, 13, "Esc", p.yellow);
  style_piece(expected, 13, "q", p.yellow, 61);
  style_piece(expected, 13, "1/3", p.muted);
  return expected;
}

TEST(Themes, EveryCellOfTheScreenInEachTheme) {
  for (const Palette& p : kPalettes) {
    SCOPED_TRACE(p.name);
    App app(50);
    app.connected = true;
    add_three_rows(app);
    app.look = p.look;
    const Buffer drawn = draw_screen(app);
    EXPECT_BUFFER_EQ(expected_screen(p), drawn);
    // Passing again changes nothing more.
    Buffer again = drawn;
    apply_look(p.look, again, 0, kHeight);
    EXPECT_BUFFER_EQ(drawn, again);
  }
}

TEST(Themes, TheDefaultLookLeavesEveryCellAsDrawn) {
  // The pass must not visit the default look's cells: a light theme's swap would show here.
  Buffer drawn = Buffer::with_lines({"┌─●─┐", "│ab▲│"});
  drawn.set_style(Rect{0, 0, 5, 1}, styles::kSelectedTab);
  drawn.set_style(Rect{0, 1, 5, 1}, styles::kOddRow);
  Buffer passed = drawn;
  apply_look(Look{}, passed, 0, 2);
  EXPECT_BUFFER_EQ(drawn, passed);
}

TEST(Themes, OnlyTheRowsGivenPass) {
  Buffer buf = Buffer::with_lines({"aa", "bb", "cc"});
  buf.set_style(Rect{0, 0, 2, 3}, styles::kGreen);
  apply_look(look_of(Theme::Light), buf, 1, 2);
  Buffer expected = Buffer::with_lines({"aa", "bb", "cc"});
  expected.set_style(Rect{0, 0, 2, 3}, styles::kGreen);
  expected.set_style(Rect{0, 1, 2, 1}, fg(28));
  EXPECT_BUFFER_EQ(expected, buf);
}

TEST(Themes, HighlightsTurnIntoReverseVideoInThePlainThemeAndWhiteOnDarkInTheLight) {
  // The after-hours tab, the frozen note and a row an alert reverses.
  const Style highlights[] = {styles::kSelectedAhTab, styles::kFrozenNote, styles::kOddRow.reversed()};
  const struct {
    Theme theme;
    Style expected[3];
  } cases[] = {
      {Theme::Light,
       {fg(231).bg(Color::indexed(31)).bold(), fg(231).bg(Color::indexed(136)).bold(),
        Style().bg(Color::rgb(232, 232, 238)).reversed()}},
      {Theme::Plain, {Style().bold().reversed(), Style().bold().reversed(), Style().reversed()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(theme_name(c.theme));
    for (std::size_t i = 0; i < 3; ++i) {
      Buffer buf = Buffer::empty(Rect{0, 0, 1, 1});
      buf.set_style(buf.area(), highlights[i]);
      apply_look(look_of(c.theme), buf, 0, 1);
      Buffer expected = Buffer::empty(Rect{0, 0, 1, 1});
      expected.set_style(expected.area(), c.expected[i]);
      EXPECT_BUFFER_EQ(expected, buf) << i;
    }
  }
}

TEST(Themes, TheNearestGreyOfThePalette) {
  const struct {
    Color rgb;
    int index;
  } cases[] = {
      {Color::rgb(20, 20, 28), 233},    // the dark stripe
      {Color::rgb(232, 232, 238), 255}, // the light stripe: the ramp's 238
      {Color::rgb(0, 0, 0), 16},        // the cube's black
      {Color::rgb(3, 3, 3), 16},
      {Color::rgb(5, 5, 5), 232},       // nearer 8 than 0
      {Color::rgb(255, 255, 255), 231}, // the cube's white, past the ramp's 238
      {Color::rgb(95, 95, 95), 59},     // a cube grey beats the ramp's 98 and 88
      {Color::rgb(128, 128, 128), 244},
      {Color::rgb(200, 0, 0), 238},     // a colour: the grey at the least distance, 68
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearest_grey_256(c.rgb), Color::indexed(static_cast<std::uint8_t>(c.index)))
        << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
  }
}

// The cells inside the detail box's border of app's detail, alone on a panel just its size.
Buffer draw_detail(const App& app) {
  const std::vector<term::Line> lines = detail_lines(app, kDetailText);
  const Rect panel{0, 0, static_cast<std::uint16_t>(kDetailText + 4), static_cast<std::uint16_t>(lines.size() + 2)};
  Buffer buf = Buffer::empty(panel);
  render_detail(app, panel, buf);
  apply_look(app.look, buf, panel.top(), panel.bottom());
  return buf;
}

TEST(Themes, TheDetailInEachTheme) {
  for (const Palette& p : kPalettes) {
    SCOPED_TRACE(p.name);
    App app(50);
    add_three_rows(app);
    SymbolRow aapl = app.symbols.find("AAPL").value();
    aapl.name = "Apple Inc";
    app.symbols.update_rows(std::span(&aapl, 1));
    // A rising price line: its colour is a rise's.
    const SymbolId id = app.symbols.id_of("AAPL").value();
    for (double price : {188.0, 189.5}) {
      aapl.last = price;
      app.history.record(std::span(&aapl, 1), std::span(&id, 1), WallTime{} + 1s, false);
    }
    open_detail(app, "AAPL");
    app.look = p.look;

    std::string figures = "Last      189.50  Chg%       +3.5%  Gap%       -0.0%";
    if (p.arrows) {
      figures.replace(44, 1, "▼");
      figures.replace(26, 1, "▲");
    }
    const auto line = [](std::string_view text) { return "│ " + pad_to(text, kDetailText) + " │"; };
    std::string bottom = "└";
    const std::string keys = " ↑↓ k j: move  w: watch  Enter, Esc or q: close ";
    for (std::size_t i = 2 + utf8::char_count(keys); i < kDetailText + 4; ++i) bottom += "─";
    bottom += keys + "┘";
    const std::string places[] = {"Volume #1 · Gainers #1 · Losers - · Gaps #1 · Active #1",
                                  "HOD #2 · Vol/Min #1 · All #1"};
    std::string spark;
    for (std::size_t i = 0; i < kDetailText; ++i) spark += i < kDetailText / 2 ? "▁" : "█";
    Buffer expected = Buffer::with_lines({
        border("┌ AAPL ", "┐", kDetailText + 4 - 8),
        line("Apple Inc"),
        line("Technology"),
        line(""),
        line(figures),
        line("HOD       190.25  HOD#           3  Vol        12.3M"),
        line("RVol        2.0x  $Vol     $250.0M  VPM          45K"),
        line("Trades         0  Float          -  Mkt cap        -"),
        line(""),
        line(places[0]),
        line(places[1]),
        line(""),
        line(spark),
        line("low 188.00  high 189.50  2 prices over 0.0s"),
        line("HOD breaks  none seen"),
        bottom,
    });
    style_piece(expected, 0, " AAPL ", p.symbol);
    style_piece(expected, 1, pad_to("Apple Inc", kDetailText), p.symbol);
    style_piece(expected, 2, "Technology", p.muted);
    for (std::uint16_t y = 4; y <= 7; ++y) {
      for (std::uint16_t x : {2, 20, 38}) expected.set_style(Rect{x, y, 8, 1}, p.muted);
    }
    expected.set_style(Rect{28, 4, 8, 1}, p.up);
    expected.set_style(Rect{46, 4, 8, 1}, p.down);
    expected.set_style(Rect{28, 5, 8, 1}, p.yellow);
    expected.set_style(Rect{10, 6, 8, 1}, p.cyan);
    expected.set_style(Rect{28, 7, 8, 1}, p.muted);
    expected.set_style(Rect{46, 7, 8, 1}, p.muted);
    for (std::uint16_t y = 9; y <= 10; ++y) {
      // Each view's name muted, its place white, a place it lacks muted.
      const std::string& text = places[y - 9];
      expected.set_style(Rect{2, y, static_cast<std::uint16_t>(utf8::char_count(text)), 1}, p.muted);
      for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        const auto x = static_cast<std::uint16_t>(2 + utf8::char_count(text.substr(0, at)));
        expected.set_style(Rect{x, y, 2, 1}, p.zero);
      }
    }
    expected.set_style(Rect{2, 12, static_cast<std::uint16_t>(kDetailText), 1}, p.up);
    style_piece(expected, 13, "low ", p.muted);
    style_piece(expected, 13, "  high ", p.muted);
    style_piece(expected, 13, "  2 prices", p.muted);
    style_piece(expected, 13, " over ", p.muted);
    style_piece(expected, 14, "HOD breaks", p.muted);
    style_piece(expected, 14, "  none seen", p.muted);
    style_piece(expected, 15, keys, p.muted);
    EXPECT_BUFFER_EQ(expected, draw_detail(app));
  }
}

TEST(Themes, ThePlainThemeMarksChangesInTheAfterHoursTableAndTheAlertLog) {
  App app(50);
  app.look = look_of(Theme::Plain);
  app.pane().tab = kAfterHoursTab;
  app.ah_rows = {AhRow{.sym = "UP", .name = std::nullopt, .last = 2, .prev = 1, .chg = 100, .vol = 1, .dvol = 1},
                 AhRow{.sym = "DN", .name = std::nullopt, .last = 1, .prev = 2, .chg = -50, .vol = 1, .dvol = 1},
                 AhRow{.sym = "FLAT", .name = std::nullopt, .last = 1, .prev = 1, .chg = 0, .vol = 1, .dvol = 1}};
  const Buffer table = draw_screen(app);
  // The mark takes the leading blank, also where the number leaves no other.
  EXPECT_TRUE(row_text(table, 10).starts_with("│ UP         2.00 ▲+100.0%")) << row_text(table, 10);
  EXPECT_TRUE(row_text(table, 11).starts_with("│ DN         1.00 ▼ -50.0%")) << row_text(table, 11);
  EXPECT_TRUE(row_text(table, 12).starts_with("│ FLAT       1.00    +0.0%")) << row_text(table, 12);

  add(app, RowFields{.sym = "RISE", .last = 5, .chg = 4.0, .hodc = 1});
  SymbolRow higher = app.symbols.find("RISE").value();
  const SymbolRow before = higher;
  ++higher.hodc;
  set_alerts(app, true);
  app.alerts.check_new_high(app.symbols.id_of("RISE").value(), before, higher, AlertTime{kT0, "09:45:01"});
  app.alert_log_open = true;
  Buffer log = Buffer::empty(Rect{0, 0, kWidth, 30});
  render_screen_locked(app, log, kT0);
  std::string text;
  for (std::uint16_t y = 0; y < 30; ++y) text += row_text(log, y) + "\n";
  EXPECT_NE(text.find("RISE    new high     5.00 ▲ +4.0%"), std::string::npos) << text;
}

TEST(Themes, TheNoteNamesTheThemeOnTheTabBarForThreeSeconds) {
  const struct {
    const char* name;
    std::uint16_t width;
    bool stripe_key;          // T after t
    std::string bar;          // the tab bar's line inside the box while the note shows
  } cases[] = {
      // The bar leaves room after its labels.
      {"wide", 120, false, std::string(kTabs) + "  Theme: light"},
      // Too little room: the note covers the right end of the labels, and the label it would cut.
      {"narrow", kWidth, false,
       "[1:Volume] [2:Gainers] [3:Losers] [4:Gaps] [5:Active] [6:HOD] [7:Vol/Min]   Theme: light"},
      {"256 colours", 120, true, std::string(kTabs) + "  Theme: light, 256 colours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.pane().tab = 7;  // [8:All], which the narrow bar's note covers
    cycle_theme(app.look, kT0);
    if (c.stripe_key) toggle_stripe_form(app.look, kT0);
    const auto bar_at = [&](SteadyTime now) {
      Buffer frame = Buffer::empty(Rect{0, 0, c.width, kHeight});
      render_screen_locked(app, frame, now);
      return frame;
    };
    const Buffer showing = bar_at(kT0 + 2999ms);
    EXPECT_EQ(row_text(showing, 7), boxed(c.bar, c.width - 2));
    // The note in the light theme's cyan; the blanks before it unstyled.
    const std::size_t note_x = 1 + utf8::char_count(c.bar) - utf8::char_count(look_note_text(app.look));
    EXPECT_EQ(showing.cell(static_cast<std::uint16_t>(note_x), 7).fg, Color::indexed(31));
    EXPECT_EQ(showing.cell(static_cast<std::uint16_t>(note_x - 1), 7).fg, Color::reset());
    // Nothing of a covered label's highlight stays around the note.
    for (std::size_t x = note_x - 2; x < c.width - 1u; ++x) {
      EXPECT_EQ(showing.cell(static_cast<std::uint16_t>(x), 7).bg, Color::reset()) << x;
    }
    const Buffer gone = bar_at(kT0 + 3s);
    EXPECT_EQ(row_text(gone, 7).find("Theme"), std::string::npos) << row_text(gone, 7);
    // A search typed within the 3 s has the line to itself.
    app.pane().search_mode = true;
    const Buffer typing = bar_at(kT0 + 1s);
    EXPECT_EQ(row_text(typing, 7).find("Theme"), std::string::npos) << row_text(typing, 7);
  }
}

// Whether the code point at the start of symbol is East Asian ambiguous: two cells wide on a
// terminal set so.
bool ambiguous(std::string_view symbol) {
  if (symbol.empty()) return false;
  const utf8::Char c = utf8::decode(symbol);
  return u_getIntPropertyValue(static_cast<UChar32>(c.value), UCHAR_EAST_ASIAN_WIDTH) == U_EA_AMBIGUOUS;
}

TEST(Themes, AsciiLinesKeepEveryColumnAndStyle) {
  App app(50);
  app.connected = true;
  add_three_rows(app);
  const Buffer lines = draw_screen(app);
  app.look.ascii_lines = true;
  const Buffer ascii = draw_screen(app);

  const std::string title = " v" + version_text() + " ";
  const auto dashes = [](std::size_t n) { return std::string(n, '-'); };
  const auto boxed_ascii = [](std::string_view text) {
    return "|" + std::string(text) + std::string(kWidth - 2 - utf8::char_count(text), ' ') + "|";
  };
  Buffer expected = Buffer::with_lines({
      "+ marrowtip Scanner " + dashes(kWidth - 21) + "+",
      boxed_ascii("* Connected  |  3 symbols  |  ^ 1  v 0  - 2"),
      boxed_ascii("Sectors:  Technology +3.5%  *  Energy +0.0%"),
      boxed_ascii("$ Leaders:  AAPL $250.0M  *  X $1K  *  ABCDEFGH $1000"),
      boxed_ascii("HOD Breaks:  2 symbols  *  Top: X 12x  AAPL 3x"),
      "+" + dashes(kWidth - 2 - title.size()) + title + "+",
      "+" + dashes(kWidth - 2) + "+",
      boxed_ascii(kTabs),
      boxed_ascii(""),
      boxed_ascii(kHeader),
      boxed_ascii(" AAPL     189.50    +3.5%    12.3M    2.0x    -0.0%   190.25       3  $250.0M     45K"),
      boxed_ascii(" ABCDEF   0.5000    +0.0%    1000K    2.0x        -   1.0000       0    $1000     999"),
      boxed_ascii(" X         12.50        -       2K       -    +0.0%    12.50      12      $1K   -2500"),
      boxed_ascii("1-9:tabs  ^vjk:scroll  PgUp/PgDn:page  /:search  Esc:clear  q:quit  1/3"),
      "+" + dashes(kWidth - 2) + "+",
  });
  // Every cell keeps the style the line characters had.
  for (std::uint16_t y = 0; y < kHeight; ++y) {
    for (std::uint16_t x = 0; x < kWidth; ++x) {
      const term::Cell& cell = lines.cell(x, y);
      expected.set_style(Rect{x, y, 1, 1}, Style().fg(cell.fg).bg(cell.bg).add(cell.attrs).remove(~cell.attrs));
    }
  }
  EXPECT_BUFFER_EQ(expected, ascii);
}

TEST(Themes, AsciiLinesLeaveNoAmbiguousCharacterOnAnyScreen) {
  struct Case {
    const char* name;
    void (*open)(App&);
  };
  const Case cases[] = {
      {"table, a watched symbol, a sorted column", [](App& app) { toggle_watch(app, "AAPL"); sort_next_column(app); }},
      {"disconnected, the next attempt counting down",
       [](App& app) {
         app.connected = false;
         app.retry_at = kT0 + 3s;
       }},
      {"alerts on", [](App& app) { set_alerts(app, true); }},
      {"detail", [](App& app) {
         open_detail(app, "AAPL");
         const SymbolId id = app.symbols.id_of("AAPL").value();
         SymbolRow row = app.symbols.find("AAPL").value();
         for (double price : {188.0, 189.5, 188.7}) {
           row.last = price;
           app.history.record(std::span(&row, 1), std::span(&id, 1), WallTime{} + 1s, false);
         }
       }},
      {"help", [](App& app) { app.help_open = true; }},
      {"alert log", [](App& app) { app.alert_log_open = true; }},
      {"feed overlay", [](App& app) { app.feed_open = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app(50);
    app.connected = true;
    app.last_message_at = kT0 - 2s;
    add_three_rows(app);
    c.open(app);
    const auto ambiguous_cells = [&app] {
      Buffer frame = Buffer::empty(Rect{0, 0, 110, 45});
      render_screen_locked(app, frame, kT0);
      std::string found;
      for (std::uint16_t y = 0; y < 45; ++y) {
        for (std::uint16_t x = 0; x < 110; ++x) {
          if (ambiguous(frame.cell(x, y).symbol)) found += std::string(frame.cell(x, y).symbol) + " ";
        }
      }
      return found;
    };
    EXPECT_NE(ambiguous_cells(), "");  // the screen draws them, so the check has something to find
    app.look.ascii_lines = true;
    EXPECT_EQ(ambiguous_cells(), "");
  }
}

}  // namespace theme_test
}  // namespace tickerloom::ui
