/*
 * Formats a market summary as four text lines and draws them inside a titled box. The line
 * builders turn figures already computed in Summary, plus the connection flag, into styled spans,
 * and summary_lines puts their results in display order. The shorter render_summary computes the
 * summary from app.symbols and passes the lines to the longer one, which draws the box first, then
 * the alert text over its bottom border, then the lines inside.
 */
#include "ui/summary.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "common/utf8.hpp"
#include "common/version.hpp"
#include "term/block.hpp"
#include "term/paragraph.hpp"
#include "ui/feed_status.hpp"
#include "ui/number_format.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace {

// The separator between the entries of a list line.
constexpr const char* kDot = "  ·  ";

term::Line status_line(const App& app, const Summary& s) {
  return term::Line({
      {"●", app.connected ? styles::kGreen : styles::kRed},
      " " + std::string(app.connected ? "Connected" : "Disconnected") + "  │  " + std::to_string(s.priced) +
          " symbols  │  ",
      {"▲ " + std::to_string(s.up), styles::kGreen},
      "  ",
      {"▼ " + std::to_string(s.down), styles::kRed},
      "  ",
      {"─ " + std::to_string(s.unchanged), styles::kMuted},
  });
}

term::Line sectors_line(const Summary& s) {
  std::vector<term::Span> spans{{"Sectors:  ", styles::kMuted}};
  // With no sectors the loop below adds nothing, so the line reads "Sectors:  no data" rather than
  // ending at its label.
  if (s.sectors.empty()) spans.emplace_back("no data", styles::kMuted);
  for (std::size_t i = 0; i < s.sectors.size(); ++i) {
    if (i > 0) spans.emplace_back(kDot);
    // The limit counts bytes, not cells: "Communication" (13) loses its last letter, and a name
    // with multi-byte characters shows fewer than 12 of them.
    spans.emplace_back(std::string(utf8::cut(s.sectors[i].sector, kSectorBytes)) + " ");
    // The colour follows the mean itself, not its printed text: 0.001 is green and -0.001 red,
    // however fmt_percent rounds them.
    spans.emplace_back(fmt_percent(s.sectors[i].mean), styles::change_style(s.sectors[i].mean));
  }
  return term::Line(std::move(spans));
}

term::Line leaders_line(const Summary& s) {
  std::vector<term::Span> spans{{"$ Leaders:  ", styles::kMuted}};
  if (s.leaders.empty()) spans.emplace_back("no data", styles::kMuted);
  for (std::size_t i = 0; i < s.leaders.size(); ++i) {
    if (i > 0) spans.emplace_back(kDot);
    spans.emplace_back(std::string(s.leaders[i].sym), styles::kLeaderSymbol);
    spans.emplace_back(" " + fmt_dollars(s.leaders[i].value));
  }
  return term::Line(std::move(spans));
}

term::Line breaks_line(const Summary& s) {
  std::vector<term::Span> spans{{"HOD Breaks:  ", styles::kMuted}, std::to_string(s.breaker_count) + " symbols"};
  // The number printed is breaker_count while the loop walks breakers, so the two need not agree.
  // At zero the line ends after "0 symbols".
  if (s.breaker_count > 0) {
    spans.emplace_back("  ·  Top: ");
    for (std::size_t i = 0; i < s.breakers.size(); ++i) {
      if (i > 0) spans.emplace_back("  ");
      spans.emplace_back(std::string(s.breakers[i].sym), styles::kHodSymbol);
      spans.emplace_back(" " + std::to_string(s.breakers[i].value) + "x", styles::kYellow);
    }
  }
  return term::Line(std::move(spans));
}

}  // namespace

std::vector<term::Line> summary_lines(const App& app, const Summary& summary) {
  return {status_line(app, summary), sectors_line(summary), leaders_line(summary), breaks_line(summary)};
}

namespace {

// The alerts' text on the bottom border: the newest alert while it is recent, else that they
// are on.
term::Line alert_title(const App& app, SteadyTime now) {
  const Alert* alert = app.alerts.on_border(now);
  if (alert == nullptr) return term::Line({{" alerts on ", styles::kGreen}});
  return term::Line({" ",
                     {alert->sym, styles::kHodSymbol},
                     {" " + std::string(event_text(alert->event)) + " " + fmt_price(alert->last) + " " + alert->clock + " ",
                      styles::kYellow}});
}

}  // namespace

void render_summary(const App& app, term::Rect area, term::Buffer& buf, SteadyTime now) {
  render_summary(app, area, buf, now, summary_lines(app, summarize(app.symbols)));
}

void render_summary(const App& app, term::Rect area, term::Buffer& buf, SteadyTime now,
                    const std::vector<term::Line>& lines) {
  // Clipped first, so that the border row and the room computed below refer to cells the buffer
  // has.
  area = area.intersection(buf.area());
  term::Block box;
  box.top_titles.push_back(term::Line::from(" marrowtip Scanner "));
  for (term::Line& title : feed_status_titles(app, now)) box.top_titles.push_back(std::move(title));
  term::Line version({{" v" + version_text() + " ", styles::kMuted}}, term::Style(), term::Alignment::Right);
  // Measured before the move below, after which version's content can't be relied on.
  const int version_width = static_cast<int>(version.width());
  box.bottom_titles.push_back(std::move(version));
  term::render_block(box, area, buf);
  // In a box one row high the bottom border is also the top one, and the alert would overwrite the
  // titles.
  if (app.alerts_on && area.height >= 2) {
    // Left on the bottom border, cut where it would reach the version title (and the border
    // cell before it), so the version stays whole.
    const int room = area.width - 2 - version_width - 1;
    // With a width of 80 and a version of 20 cells, room is 57. The sum is signed, so a narrow box
    // gives a negative room and skips the alert instead of wrapping to a huge width in the cast.
    if (room > 0) {
      // Comes after render_block, whose border would otherwise be drawn over this text.
      term::render_line(alert_title(app, now),
                        term::Rect{static_cast<std::uint16_t>(area.x + 1), static_cast<std::uint16_t>(area.bottom() - 1),
                                   static_cast<std::uint16_t>(room), 1},
                        buf);
    }
  }
  term::render_paragraph(term::Paragraph(lines), box.inner(area), buf);
}

}  // namespace tickerloom::ui
