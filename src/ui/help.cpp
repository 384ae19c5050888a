#include "ui/help.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "term/block.hpp"
#include "term/clear.hpp"
#include "term/paragraph.hpp"
#include "term/text.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace {

// Cells of the key column, indent included.
constexpr std::size_t kKeyColumn = 15;
// Cells of a column name in the two-column list of columns.
constexpr std::size_t kColumnName = 6;
// Cells of the first column description in the two-column list.
constexpr std::size_t kColumnText = 22;

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t w = term::display_width(text);
  if (w < width) out.append(width - w, ' ');
  return out;
}

term::Line heading(std::string_view text) {
  return term::Line({{std::string(text), styles::kYellow.bold()}});
}

term::Line entry(std::string_view key, std::string_view text) {
  return term::Line({{padded("  " + std::string(key), kKeyColumn), styles::kYellow}, std::string(text)});
}

term::Line columns(std::string_view name1, std::string_view text1, std::string_view name2, std::string_view text2) {
  return term::Line({{padded("  " + std::string(name1), kColumnName + 2), styles::kYellow},
                     padded(text1, kColumnText),
                     {padded(name2, kColumnName), styles::kYellow},
                     std::string(text2)});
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
  return {
      heading("Keys"),
      entry("1-9", "select a view, as numbered on the tab bar"),
      entry("↑↓ k j", "scroll a line; the mouse wheel scrolls three"),
      entry("PgUp PgDn", "scroll a page"),
      entry("/", "search symbol or name; Enter keeps it"),
      entry("Esc", "clear the search"),
      entry("q Ctrl-C", "quit"),
      entry("?", "this help; ?, Esc or q closes it"),
      entry("click", "a tab selects its view"),
      heading("Status"),
      entry("●", "green: connected, red: disconnected"),
      entry("last msg", "time since the feed last changed the rows"),
      entry("retry in", "seconds to the next connection attempt"),
      entry("▲ ▼ ─", "symbols up, down and unchanged today"),
      entry("Sectors", "largest mean changes; $ Leaders: dollar volume"),
      entry("HOD Breaks", "symbols at a new high of the day"),
      heading("Columns"),
      columns("Last", "last price", "Chg%", "change from the close"),
      columns("Vol", "volume", "RVol", "relative volume"),
      columns("Gap%", "gap at the open", "HOD", "high of the day"),
      columns("HOD#", "new highs of the day", "$Vol", "dollar volume"),
      columns("VPM", "volume per minute", "Prev", "previous close (9)"),
  };
}

term::Rect help_area(term::Rect screen) {
  const std::vector<term::Line> lines = help_lines();
  std::size_t text_width = 0;
  for (const term::Line& line : lines) text_width = std::max(text_width, line.width());
  // One blank column on each side of the text, inside the border.
  const auto width = static_cast<std::uint16_t>(std::min<std::size_t>(text_width + 4, screen.width));
  const auto height = static_cast<std::uint16_t>(std::min<std::size_t>(lines.size() + 2, screen.height));
  return term::Rect{static_cast<std::uint16_t>(screen.x + (screen.width - width) / 2),
                    static_cast<std::uint16_t>(screen.y + (screen.height - height) / 2), width, height};
}

void render_help(term::Rect screen, term::Buffer& buf) {
  const term::Rect area = help_area(screen.intersection(buf.area()));
  term::render_clear(area, buf);
  const term::Block box = help_box();
  term::render_block(box, area, buf);
  const term::Rect inner = box.inner(area);
  const term::Rect text{static_cast<std::uint16_t>(std::min<int>(inner.x + 1, inner.right())), inner.y,
                        static_cast<std::uint16_t>(std::max(0, inner.width - 2)), inner.height};
  term::render_paragraph(term::Paragraph(help_lines()), text, buf);
}

}  // namespace tickerloom::ui
