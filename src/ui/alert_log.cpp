#include "ui/alert_log.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "term/block.hpp"
#include "ui/number_format.hpp"
#include "ui/overlay.hpp"
#include "ui/styles.hpp"
#include "ui/theme.hpp"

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

term::Line alert_line(const Alert& alert, Theme theme) {
  std::vector<term::Span> spans;
  spans.emplace_back(pad_to(alert.clock, 8) + "  ", styles::kMuted);
  // A symbol longer than its column is cut; by bytes, which never leaves more cells.
  spans.emplace_back(pad_to(utf8::cut(alert.sym, kSym), kSym), styles::kSymbolCell);
  spans.emplace_back(" " + pad_to(log_event(alert.event), kEvent),
                     alert.event == AlertEvent::NewHigh ? styles::kYellow : styles::kCyan);
  spans.emplace_back(" " + right_to(fit_price(alert.last, kLast), kLast));
  if (alert.chg) {
    // The plain theme's mark takes the column's own leading blank, not the one between columns.
    spans.emplace_back(" " + change_marked(right_to(fit_percent(*alert.chg, kChg), kChg), *alert.chg, theme),
                       styles::change_style(*alert.chg));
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
  for (const Alert& alert : app.alerts.log()) lines.push_back(alert_line(alert, app.look.theme));
  if (app.alerts.log().empty()) {
    lines.push_back(term::Line({{app.alerts_on ? "No alerts yet." : "No alerts yet; a turns them on.", styles::kMuted}}));
  }
  return lines;
}

term::Rect alert_log_area(term::Rect screen, const std::vector<term::Line>& lines) {
  return overlay_area(screen, lines);
}

AlertLogWindow alert_log_window(const App& app, std::size_t screen_rows) {
  const std::size_t count = app.alerts.log().size();
  // The border and the header take three of the screen's lines.
  const std::size_t page = std::min(count, screen_rows > 3 ? screen_rows - 3 : 0);
  return AlertLogWindow{page, count - page};
}

void render_alert_log(const App& app, term::Rect screen, term::Buffer& buf) {
  screen = screen.intersection(buf.area());
  std::vector<term::Line> lines = alert_log_lines(app);
  // The box keeps the size of all the lines, so it does not change while it scrolls.
  const term::Rect area = alert_log_area(screen, lines);
  const AlertLogWindow window = alert_log_window(app, screen.height);
  const std::size_t scroll = std::min(app.alert_log_scroll, window.limit);  // kept from a lower screen
  term::Block box = log_box(app);
  if (window.limit > 0 && window.page > 0) {
    box.bottom_titles.push_back(term::Line({{" " + std::to_string(scroll + 1) + "–" +
                                                 std::to_string(scroll + window.page) + " of " +
                                                 std::to_string(app.alerts.log().size()) + " ",
                                             styles::kMuted}}));
  }
  // The header stays; the alerts above the window go.
  lines.erase(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(scroll));
  render_overlay(box, lines, area, buf);
}

}  // namespace tickerloom::ui
