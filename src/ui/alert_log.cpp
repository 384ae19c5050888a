#include "ui/alert_log.hpp"

#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "term/block.hpp"
#include "ui/number_format.hpp"
#include "ui/overlay.hpp"
#include "ui/styles.hpp"

namespace tickerloom::ui {
namespace {

// Cells of the columns after the time: symbol, event, last, Chg%, RVol.
constexpr std::size_t kSym = 7;
constexpr std::size_t kEvent = 8;
constexpr std::size_t kLast = 8;
constexpr std::size_t kChg = 7;
constexpr std::size_t kRvol = 6;

term::Line header() {
  return term::Line({{pad_to("Time", 8) + "  " + pad_to("Sym", kSym) + " " + pad_to("Event", kEvent) + " " +
                          right_to("Last", kLast) + " " + right_to("Chg%", kChg) + " " + right_to("RVol", kRvol),
                      styles::kMuted}});
}

// An event's name in its column: the border's words where they fit.
std::string_view log_event(AlertEvent event) { return event == AlertEvent::ScanEntry ? "in scan" : event_text(event); }

term::Line alert_line(const Alert& alert) {
  std::vector<term::Span> spans;
  spans.emplace_back(pad_to(alert.clock, 8) + "  ", styles::kMuted);
  // A symbol longer than its column is cut; by bytes, which never leaves more cells.
  spans.emplace_back(pad_to(utf8::cut(alert.sym, kSym), kSym), styles::kSymbolCell);
  spans.emplace_back(" " + pad_to(log_event(alert.event), kEvent),
                     alert.event == AlertEvent::NewHigh ? styles::kYellow : styles::kCyan);
  spans.emplace_back(" " + right_to(fit_price(alert.last, kLast), kLast));
  if (alert.chg) {
    spans.emplace_back(" " + right_to(fit_percent(*alert.chg, kChg), kChg), styles::change_style(*alert.chg));
  } else {
    spans.emplace_back(" " + right_to("-", kChg), styles::kMuted);
  }
  if (alert.rvol) {
    spans.emplace_back(" " + right_to(fit_rvol(*alert.rvol, kRvol), kRvol),
                       *alert.rvol >= 2.0 ? styles::kCyan : styles::kWhite);
  } else {
    spans.emplace_back(" " + right_to("-", kRvol), styles::kMuted);
  }
  return term::Line(std::move(spans));
}

term::Block log_box(const App& app) {
  term::Block box;
  box.top_titles.push_back(term::Line::from(" Alerts "));
  box.top_titles.push_back(term::Line({{app.alerts_on ? " on " : " off ", app.alerts_on ? styles::kGreen : styles::kMuted}},
                                      term::Style(), term::Alignment::Right));
  box.bottom_titles.push_back(
      term::Line({{" !, Esc or q: close ", styles::kMuted}}, term::Style(), term::Alignment::Right));
  return box;
}

}  // namespace

std::vector<term::Line> alert_log_lines(const App& app) {
  std::vector<term::Line> lines{header()};
  for (const Alert& alert : app.alerts.log()) lines.push_back(alert_line(alert));
  if (app.alerts.log().empty()) {
    lines.push_back(term::Line({{app.alerts_on ? "No alerts yet." : "No alerts yet; a turns them on.", styles::kMuted}}));
  }
  return lines;
}

term::Rect alert_log_area(term::Rect screen, const std::vector<term::Line>& lines) {
  return overlay_area(screen, lines);
}

void render_alert_log(const App& app, term::Rect screen, term::Buffer& buf) {
  const std::vector<term::Line> lines = alert_log_lines(app);
  render_overlay(log_box(app), lines, alert_log_area(screen.intersection(buf.area()), lines), buf);
}

}  // namespace tickerloom::ui
