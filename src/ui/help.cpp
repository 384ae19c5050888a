#include "ui/help.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "term/block.hpp"
#include "ui/overlay.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace {

// Cells of the key column, indent included.
constexpr std::size_t kKeyColumn = 15;
// Cells of a column name in the list of columns.
constexpr std::size_t kColumnName = 6;
// Cells of a column description in the list of columns, but the last of a line.
constexpr std::size_t kColumnText = 13;

term::Line heading(std::string_view text, std::string_view note = {}) {
  return term::Line({{std::string(text), styles::kYellow.bold()}, std::string(note)});
}

// The indent counts towards the 15 cells, so a key of 11 such as "Enter click" leaves a gap of 2.
// Keys that bring spaces of their own are indented further, under the entry they belong to.
term::Line entry(std::string_view key, std::string_view text) {
  return term::Line({{pad_to("  " + std::string(key), kKeyColumn), styles::kYellow}, std::string(text)});
}

// A column name and what it shows.
struct ColumnNote {
  std::string_view name;
  std::string_view text;
};

// Up to four column notes side by side.
term::Line columns(std::initializer_list<ColumnNote> notes) {
  std::vector<term::Span> spans;
  std::size_t i = 0;
  for (const ColumnNote& note : notes) {
    // The first name is 2 cells wider to hold the indent. A line of four takes 8 + 13, twice 6 +
    // 13, then 6 and the last text: 75 cells when that is "vs average".
    spans.emplace_back(pad_to((i == 0 ? "  " : "") + std::string(note.name), kColumnName + (i == 0 ? 2 : 0)),
                       styles::kYellow);
    // i goes up here, after the line above has used it to find the first note. It then counts the
    // notes placed and equals size() at the last one, which stays unpadded.
    spans.emplace_back(++i < notes.size() ? pad_to(note.text, kColumnText) : std::string(note.text));
  }
  return term::Line(std::move(spans));
}

term::Block help_box() {
  term::Block box;
  box.top_titles.push_back(term::Line::from(" Help "));
  box.bottom_titles.push_back(
      term::Line({{" ?, Esc or q: close ", styles::kMuted}}, term::Style(), term::Alignment::Right));
  return box;
}

}  // namespace

std::vector<term::Line> help_lines() {
  // Taller than an 80x24 screen holds: render_help scrolls the lines there. No line may pass 76
  // cells, so the box stays as wide as such a screen.
  return {
      heading("Keys"),
      entry("1-9 0 click", "a view by its number or a click on its tab; 0 the watch list"),
      entry("↑↓ k j", "scroll a line; PgUp PgDn a page; the wheel three lines"),
      entry("/ Esc", "search symbol or name, Enter keeps it; Esc clears it"),
      entry("Enter click", "a symbol's detail: Enter the first row shown, a click any row"),
      entry("  in detail", "↑↓ k j previous/next row; w watch/unwatch; Enter Esc q close"),
      entry("f", "scan views 1-8: last 2-20 rvol>=2; ↑↓ earlier; empty clears"),
      entry("Space s S", "freeze the rows (again: let go); s sort by next column ▼, S ▲"),
      entry("p Tab click", "panes: p splits the table (2-3 side by side, 2 stacked, 1)"),
      entry("  in panes", "each keeps view, search, scan, sort, freeze; Tab/click focus"),
      entry("? q Ctrl-C", "this help (?, Esc or q closes it); q or Ctrl-C quits"),
      entry("  in help", "↑↓ k j a line, PgUp PgDn a page, once taller than the screen"),
      entry("a", "alerts on or off: bell, row reversed 3 s, border text 30 s"),
      entry("  new high", "an update raises a symbol's HOD# or HOD"),
      entry("  top 10", "a symbol enters the first 10 rows of the view shown (1-8)"),
      entry("  limits", "once a minute per symbol and event; a bell every 2 s"),
      entry("  silent", "a snapshot (a connect); a new view or search starts afresh"),
      entry("!", "the last 100 alerts, newest first; !, Esc or q closes it"),
      entry("  in log", "↑↓ k j a line, PgUp PgDn a page, once taller than the screen"),
      entry("i", "the feed: address, state, failure, counts; i, Esc or q closes"),
      entry("t T", "themes: dark, light, colour-blind, plain; T 256-colour stripe"),
      entry("Ctrl-L", "redraw the screen from scratch; Ctrl-Z suspend (fg resumes)"),
      heading("Status"),
      entry("● last msg", "green: connected, red: not; feed's age, yellow: 10 s silent"),
      entry("  retry in", "seconds to the next try; i: why the last one failed"),
      entry("▲ ▼ ─", "symbols up, down, unchanged; HOD Breaks: at a new high"),
      entry("Sectors", "largest mean changes; $ Leaders: dollar volume"),
      heading("Columns", "   s: left to right, largest first, then the view's own order"),
      columns({{"Last", "last price"}, {"Chg%", "from close"}, {"Vol", "volume"}, {"RVol", "vs average"}}),
      columns({{"Gap%", "at the open"}, {"HOD", "day's high"}, {"HOD#", "new highs"}, {"$Vol", "dollars"}}),
      columns({{"VPM", "vol/minute"}, {"Prev", "previous close (view 9)"}}),
  };
}

HelpWindow help_window(std::size_t screen_rows) {
  const std::size_t count = help_lines().size();
  // The border takes two of the screen's lines.
  const std::size_t page = std::min(count, screen_rows > 2 ? screen_rows - 2 : 0);
  return HelpWindow{page, count - page};
}

term::Rect help_area(term::Rect screen) { return overlay_area(screen, help_lines()); }

void render_help(term::Rect screen, std::size_t scroll, term::Buffer& buf) {
  screen = screen.intersection(buf.area());
  const std::vector<term::Line> lines = help_lines();
  const std::size_t limit = help_window(screen.height).limit;
  scroll = std::min(scroll, limit);  // a first line kept from a lower screen
  term::Block box = help_box();
  if (scroll > 0) box.top_titles.push_back(term::Line({{" ↑ more ", styles::kMuted}}));
  if (scroll < limit) box.bottom_titles.push_back(term::Line({{" ↓ more ", styles::kMuted}}));
  // The box keeps the width of all the lines, so it does not change while it scrolls.
  render_overlay(box, std::vector<term::Line>(lines.begin() + static_cast<std::ptrdiff_t>(scroll), lines.end()),
                 overlay_area(screen, lines), buf);
}

}  // namespace tickerloom::ui
